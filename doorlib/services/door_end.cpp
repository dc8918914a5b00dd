// doorlib/services/door_end.cpp: the one way out of a door program.
//
// Least form, enough for a door that was never opened (GLEANER): it only ends the
// program with exit code 0. The door's version also writes the keyboard stuffing file
// and PCBOARD.SYS back, closes the port, the caller log and PCBTEXT, releases memory
// and restores the vectors.
#include "doorlib/services/door_end.h"
#include <stdlib.h>

void door_end()
{
    exit(0);
}
