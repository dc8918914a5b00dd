// doorlib/input/door_hooks.cpp: the entries that door open fills.
#include "doorlib/input/door_hooks.h"

DoorHooks door_hooks;
