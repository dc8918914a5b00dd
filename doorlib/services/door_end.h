// doorlib/services/door_end.h: the ways out of a door program.
#pragma once

constexpr int EXIT_FATAL = 99;

// Ends the program with exit code 0; does not return.
[[noreturn]] void door_end();
// Shows `text` and "Exiting to DOS!" on the local screen and ends with exit code 99.
[[noreturn]] void fatal_exit(const char* text);
