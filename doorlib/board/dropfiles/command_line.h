// doorlib/board/dropfiles/command_line.h: the command line every door of the runtime
// shares: which board started it and how to find the caller.
#pragma once

// Reads the runtime's options from the front of the command line into launch_state:
//   -d <path>  the drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF) or its directory
//   -l         local mode: no board files, the sysop is the caller
//   -n <node>  the node number
//   -u         the caller's terminal speaks UTF-8
//   -h, --help the usage on standard output, exit code 0
// Options begin with '-' (on DOS '/' as well); the first argument that is not one, or
// the argument after "--", is the door's own. Returns the index in argv of the door's
// first own argument (argc when there is none). A wrong option prints what is wrong and
// the usage on the error stream and ends the program with exit code 99. Call it before
// door_open; without -d and -l the door opens on PCBoard's files. `own_args` names the
// door's own arguments in the usage (the wall of one-liners: "[<wall directory>]").
int door_command_line(int argc, char** argv, const char* own_args = "[door's arguments]");
