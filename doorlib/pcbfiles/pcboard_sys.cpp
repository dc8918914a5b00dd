// doorlib/pcbfiles/pcboard_sys.cpp: the paths of the board's exchange files.
#include "doorlib/pcbfiles/pcboard_sys.h"
#include "doorlib/doorstate.h"
#include <string.h>

void board_file_path(char* out, size_t size, const char* name)
{
    copy_bounded(out, door.pcb_dir, size);
    size_t used = strlen(out);
    copy_bounded(out + used, name, size - used);
}
