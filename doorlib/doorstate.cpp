// doorlib/doorstate.cpp: the door's global state and the small string helpers.
#include "doorlib/doorstate.h"
#include <string.h>

DoorState door;

void copy_bounded(char* dst, const char* src, size_t n)
{
    if (n == 0) return;
    size_t len = strlen(src);
    if (len > n - 1) len = n - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

void add_backslash(char* path, int limit)
{
    int len = (int)strlen(path);
    if (len > 0 && len < limit && path[len - 1] != '\\') {
        path[len] = '\\';
        path[len + 1] = '\0';
    }
}
