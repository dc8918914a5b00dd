// The fixture's own module, which its two-segment door puts in the second segment.
#include <doorkit/doorlib/console/output/console.h>
#include <string.h>
#include "greet.h"

void greet(const char* who)
{
    char line[64] = "Hello from the kit, ";
    strncat(line, who, sizeof line - strlen(line) - 1);
    print_str(line);
    new_line();
}
