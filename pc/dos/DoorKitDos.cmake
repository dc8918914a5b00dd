# DoorKitDos.cmake: makes real-mode MZ executables (DOS doors) from C++ sources with the
# machine's g++ in its 16-bit mode, GNU ld, objcopy, the far linker and the MZ writer.
#
#   doorkit_add_dos_door(NAME source... [SEGMENTS segment...])
#
# links NAME.EXE from the sources, the runtime and the run-time library and prints its
# code and data sizes; the build fails when a code segment, or the data segment, passes
# 64 KB. The EXE goes to DOORKIT_DOS_OUTPUT_DIRECTORY when that is set, to the calling
# directory's build directory otherwise.
#
# Without SEGMENTS the program has the small model: one code segment of 64 KB at most.
# With SEGMENTS its code spans several: each argument after SEGMENTS is one segment after
# the first, a list of what goes into it, separated by blanks: a room of the runtime
# ("doorlib/console/output"), a floor for the floor's own files ("doorlib/core"), or one
# of the program's source files, as a path from the calling directory (from
# DOORKIT_DOS_SOURCE_ROOT when that is set). The first segment takes the start-up code,
# the run-time library, the pc/ services and all that no segment names. The far linker
# makes the calls between segments and the routine pointers work, and the MZ header gets
# its relocations. At most 8 code segments.
#
# The function makes two targets: NAME (the EXE, built by default) and NAME_objs (the
# compiled sources). The sources get the flags the DOS target needs and no warnings: add
# your own with target_compile_options(NAME_objs PRIVATE -Wall ...), and your own include
# directories and definitions the same way. The kit's headers are found as
# <doorkit/doorlib/...>, after the DOS C headers, so that no header of the build machine
# comes first. Your build type's flags (-O2 -g of RelWithDebInfo, ...) do not change the
# DOS code: -Os comes after them and debug information stays out of the EXE.
#
# Installed, the module finds its parts next to itself. A build that makes the parts
# itself (pc/dos/CMakeLists.txt) sets these before including it:
#   DOORKIT_DOS_START_OBJECT     the start-up object, linked first
#   DOORKIT_DOS_FARCALL_OBJECT   the crossing routines of programs with several segments
#   DOORKIT_DOS_DOOR_ARCHIVES    the runtime's archives, libdos_door_<floor>[_<room>].a
#   DOORKIT_DOS_PC_ARCHIVE       the run-time library with the pc/ services, libdos_pc.a
#   DOORKIT_DOS_SCRIPT_DIR       where dos.ld, dos_data.ld and medium.ld.in are
#   DOORKIT_DOS_INCLUDE_DIR      the freestanding C headers (stdio.h, string.h, ...)
#   DOORKIT_DOS_MZWRITE          the MZ writer, a program of the build machine
#   DOORKIT_DOS_FARLINK          the far linker, a program of the build machine
#   DOORKIT_DOS_HEADERS_DIR      the include directory of the runtime's headers
#   DOORKIT_DOS_HEADERS_AS       how it is searched (default -idirafter)
#   DOORKIT_DOS_DEPENDS          targets that make the parts (none when installed)
#   DOORKIT_DOS_EXTRA_FLAGS      further flags of every DOS object (the tree's warnings)
# The parts may be files or generator expressions ($<TARGET_FILE:...>).
include_guard(DIRECTORY)

if(NOT DEFINED DOORKIT_DOS_START_OBJECT)
  # Installed: the parts' places relative to this file, written at the kit's configure
  # time from its install directories.
  get_filename_component(_doorkit_dos_parts "@DOORKIT_DOS_REL_PARTS@" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_LIST_DIR}")
  get_filename_component(_doorkit_dos_tools "@DOORKIT_DOS_REL_TOOLS@" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_LIST_DIR}")
  get_filename_component(_doorkit_dos_headers "@DOORKIT_DOS_REL_HEADERS@" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_LIST_DIR}")
  set(DOORKIT_DOS_START_OBJECT "${_doorkit_dos_parts}/dos_start.o")
  set(DOORKIT_DOS_FARCALL_OBJECT "${_doorkit_dos_parts}/dos_farcall.o")
  set(DOORKIT_DOS_DOOR_ARCHIVES "")
  foreach(_a @DOORKIT_DOS_ARCHIVE_NAMES@)
    list(APPEND DOORKIT_DOS_DOOR_ARCHIVES "${_doorkit_dos_parts}/${_a}")
  endforeach()
  set(DOORKIT_DOS_PC_ARCHIVE "${_doorkit_dos_parts}/libdos_pc.a")
  set(DOORKIT_DOS_SCRIPT_DIR "${_doorkit_dos_parts}")
  set(DOORKIT_DOS_INCLUDE_DIR "${_doorkit_dos_parts}/include")
  set(DOORKIT_DOS_MZWRITE "${_doorkit_dos_tools}/mzwrite")
  set(DOORKIT_DOS_FARLINK "${_doorkit_dos_tools}/farlink")
  set(DOORKIT_DOS_HEADERS_DIR "${_doorkit_dos_headers}")
  set(DOORKIT_DOS_DEPENDS "")
  set(_doorkit_dos_installed TRUE)
endif()
if(NOT DEFINED DOORKIT_DOS_HEADERS_AS)
  set(DOORKIT_DOS_HEADERS_AS -idirafter)
endif()

# What making DOS code needs, looked for when a door (or a part) is first made, so that a
# project that only includes the kit (a door for Linux, a version check) needs none of it.
macro(_doorkit_dos_setup)
  if(_doorkit_dos_installed)
    foreach(_f ${DOORKIT_DOS_START_OBJECT} ${DOORKIT_DOS_PC_ARCHIVE} ${DOORKIT_DOS_MZWRITE}
               ${DOORKIT_DOS_SCRIPT_DIR}/dos.ld ${DOORKIT_DOS_INCLUDE_DIR}/stdio.h)
      if(NOT EXISTS "${_f}")
        message(FATAL_ERROR "DoorKit: the dos build's parts are incomplete: ${_f} is missing")
      endif()
    endforeach()
  endif()
  find_program(DOORKIT_DOS_LD NAMES ld REQUIRED)
  find_program(DOORKIT_DOS_OBJCOPY NAMES objcopy REQUIRED)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "DoorKit: DOS doors are made by g++ (its 16-bit mode); this project's "
                        "C++ compiler is '${CMAKE_CXX_COMPILER_ID}' (project(... CXX) enables C++)")
  endif()
  if(NOT DOORKIT_DOS_GCC_INCLUDE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                    OUTPUT_VARIABLE _doorkit_dos_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(DOORKIT_DOS_GCC_INCLUDE "${_doorkit_dos_gcc_include}" CACHE INTERNAL "g++'s own headers")
  endif()

  # The code generation of every DOS object: 16-bit code for the 386, small, with no
  # run-time support beyond the kit's own (no exceptions, RTTI, static guards, stack
  # protector, unwinding tables, libc calls invented by the optimiser). The debug
  # information a build type asks for is dropped: it has no use in a 16-bit image.
  set(DOORKIT_DOS_FLAGS
    -m16 -march=i386 -Os -g0 -ffreestanding -fno-exceptions -fno-rtti -nostdlib
    -fno-pic -fno-pie -fno-asynchronous-unwind-tables -fno-threadsafe-statics
    -fno-stack-protector -fcf-protection=none -fno-tree-loop-distribute-patterns
    -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections
    -nostdinc -isystem${DOORKIT_DOS_INCLUDE_DIR} -isystem${DOORKIT_DOS_GCC_INCLUDE}
    ${DOORKIT_DOS_HEADERS_AS}${DOORKIT_DOS_HEADERS_DIR} -DPC_DOS=1 ${DOORKIT_DOS_EXTRA_FLAGS})
  set(DOORKIT_DOS_CXX_FLAGS ${DOORKIT_DOS_FLAGS} -std=c++20)
  set(_doorkit_dos_link ${DOORKIT_DOS_LD} -m elf_i386 -nostdlib --no-check-sections --gc-sections
      -L ${DOORKIT_DOS_SCRIPT_DIR})
endmacro()

# Gives a target's C++ and assembler sources the DOS flags.
function(doorkit_dos_compile target)
  _doorkit_dos_setup()
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${DOORKIT_DOS_CXX_FLAGS}> $<$<COMPILE_LANGUAGE:ASM>:-m16>)
endfunction()

# The pattern of the linker script that matches the object of one of a door's sources:
# the end of the object's path as CMake names it (relative to the calling directory's
# build or source directory, or the whole path for a source outside both).
function(_doorkit_dos_object_pattern out file rel)
  file(RELATIVE_PATH from_bin "${CMAKE_CURRENT_BINARY_DIR}" "${file}")
  file(RELATIVE_PATH from_src "${CMAKE_CURRENT_SOURCE_DIR}" "${file}")
  if(NOT from_bin MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${from_bin}")
    set(tail "${from_bin}")
  elseif(NOT from_src MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${from_src}")
    set(tail "${from_src}")
  else()
    set(tail "${rel}")
  endif()
  set(${out} "*/${tail}.o" PARENT_SCOPE)
endfunction()

# Writes the linker script of a program with several code segments from medium.ld.in.
function(_doorkit_dos_medium_script name out sources)
  set(segments ${ARGN})
  list(LENGTH segments count)
  if(count GREATER 7)
    message(FATAL_ERROR "${name}: at most 8 code segments")
  endif()
  if(DEFINED DOORKIT_DOS_SOURCE_ROOT)
    set(root "${DOORKIT_DOS_SOURCE_ROOT}")
  else()
    set(root "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  # The runtime's rooms, from the names of its archives.
  set(rooms "")
  foreach(a ${DOORKIT_DOS_DOOR_ARCHIVES})
    if(a MATCHES "dos_door_([A-Za-z0-9_]+)(\\.a|>)$")
      list(APPEND rooms ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(MEDIUM_NAME ${name})
  set(MEDIUM_ROOT_EXCLUDE "")
  set(MEDIUM_SEGMENTS "")
  set(MEDIUM_THUNK_DEFAULTS "PROVIDE(__xthunk_bytes_0 = 0);\n")
  set(MEDIUM_ASSERTS "ASSERT(SIZEOF(.text0) <= 0x10000, \"code segment 0 of ${name} is over 64 KB\")\n")
  set(placed "")
  set(n 0)
  foreach(seg ${segments})
    math(EXPR prev "${n}")
    math(EXPR n "${n} + 1")
    string(REPLACE " " ";" items "${seg}")
    set(patterns "")
    foreach(item ${items})
      if(item MATCHES "^doorlib/([^/]+)/([^/]+)$")
        set(room ${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
      elseif(item MATCHES "^doorlib/([^/]+)$")
        set(room ${CMAKE_MATCH_1})
      else()
        set(room "")
      endif()
      get_filename_component(file "${item}" ABSOLUTE BASE_DIR "${root}")
      if(room AND room IN_LIST rooms)
        set(pat "*libdos_door_${room}.a:*")
        set(key "room ${room}")
      elseif(file IN_LIST sources)
        _doorkit_dos_object_pattern(pat "${file}" "${item}")
        set(key "${file}")
      else()
        message(FATAL_ERROR "${name}: segment ${n} names ${item}, which is neither a room of the "
                            "runtime nor one of the program's source files")
      endif()
      if(key IN_LIST placed)
        message(FATAL_ERROR "${name}: segment ${n} names ${item}, which an earlier segment names too")
      endif()
      list(APPEND placed "${key}")
      string(APPEND MEDIUM_ROOT_EXCLUDE " ${pat}")
      string(APPEND patterns "    ${pat}(.text .text.*)\n")
    endforeach()
    string(APPEND MEDIUM_SEGMENTS
      "  .text${n} 0 : AT(ALIGN(LOADADDR(.text${prev}) + SIZEOF(.text${prev}), 16))\n"
      "  {\n"
      "    . = 0x20;\n"
      "    KEEP(*(.text.farcall.${n}))\n"
      "    __xtable_${n} = .;\n"
      "    . += __xtable_bytes;\n"
      "    __xthunks_${n} = .;\n"
      "    . += __xthunk_bytes_${n};\n"
      "${patterns}"
      "  }\n"
      "  __seg_lma_${n} = LOADADDR(.text${n});\n")
    string(APPEND MEDIUM_THUNK_DEFAULTS "PROVIDE(__xthunk_bytes_${n} = 0);\n")
    string(APPEND MEDIUM_ASSERTS
      "ASSERT(SIZEOF(.text${n}) <= 0x10000, \"code segment ${n} of ${name} is over 64 KB\")\n"
      "ASSERT(__xret_${n} == __xret_0 && __xtable_${n} == __xtable_0, \"code segment ${n} of ${name} does not begin as the first\")\n")
  endforeach()
  string(APPEND MEDIUM_SEGMENTS "  /DISCARD/ : { *(.text.farcall.*) }\n")
  set(MEDIUM_LAST .text${n})
  configure_file(${DOORKIT_DOS_SCRIPT_DIR}/medium.ld.in ${out} @ONLY)
endfunction()

function(doorkit_add_dos_door name)
  cmake_parse_arguments(PARSE_ARGV 1 P "" "" "SEGMENTS")
  if(NOT P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "doorkit_add_dos_door(${name}): no source files")
  endif()
  if(DOORKIT_DOS_OUTPUT_DIRECTORY)
    set(bin "${DOORKIT_DOS_OUTPUT_DIRECTORY}")
  else()
    set(bin "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  file(MAKE_DIRECTORY "${bin}")
  _doorkit_dos_setup()
  add_library(${name}_objs OBJECT ${P_UNPARSED_ARGUMENTS})
  doorkit_dos_compile(${name}_objs)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(elf ${out}.elf)
  set(img ${out}.img)
  set(exe ${bin}/${name}.EXE)
  set(inputs ${DOORKIT_DOS_START_OBJECT} $<TARGET_OBJECTS:${name}_objs>
             --start-group ${DOORKIT_DOS_DOOR_ARCHIVES} ${DOORKIT_DOS_PC_ARCHIVE} --end-group)
  set(deps ${DOORKIT_DOS_START_OBJECT} $<TARGET_OBJECTS:${name}_objs> ${DOORKIT_DOS_DOOR_ARCHIVES}
           ${DOORKIT_DOS_PC_ARCHIVE} ${DOORKIT_DOS_MZWRITE} ${DOORKIT_DOS_DEPENDS})
  if(NOT P_SEGMENTS)
    add_custom_command(
      OUTPUT ${exe}
      COMMAND ${_doorkit_dos_link} -T ${DOORKIT_DOS_SCRIPT_DIR}/dos.ld -Map ${out}.map -o ${elf} ${inputs}
      COMMAND ${DOORKIT_DOS_OBJCOPY} -O binary ${elf} ${img}
      COMMAND ${DOORKIT_DOS_MZWRITE} ${img} ${exe}
      DEPENDS ${deps} ${DOORKIT_DOS_SCRIPT_DIR}/dos.ld ${DOORKIT_DOS_SCRIPT_DIR}/dos_data.ld
      COMMAND_EXPAND_LISTS
      VERBATIM)
  else()
    set(sources "")
    foreach(s ${P_UNPARSED_ARGUMENTS})
      get_filename_component(s "${s}" ABSOLUTE)
      list(APPEND sources "${s}")
    endforeach()
    _doorkit_dos_medium_script(${name} ${out}.ld "${sources}" ${P_SEGMENTS})
    set(inputs ${DOORKIT_DOS_FARCALL_OBJECT} ${inputs})
    add_custom_command(
      OUTPUT ${exe}
      COMMAND ${_doorkit_dos_link} -q -T ${out}.ld -o ${out}.probe.elf ${inputs}
      COMMAND ${DOORKIT_DOS_FARLINK} plan ${out}.probe.elf ${out}.room
      COMMAND ${_doorkit_dos_link} -q -T ${out}.ld @${out}.room -Map ${out}.map -o ${elf} ${inputs}
      COMMAND ${DOORKIT_DOS_OBJCOPY} -O binary ${elf} ${img}
      COMMAND ${DOORKIT_DOS_FARLINK} patch ${elf} ${img} ${out}.relocs
      COMMAND ${DOORKIT_DOS_MZWRITE} ${img} ${exe} ${out}.relocs
      DEPENDS ${deps} ${DOORKIT_DOS_FARCALL_OBJECT} ${DOORKIT_DOS_FARLINK} ${out}.ld
              ${DOORKIT_DOS_SCRIPT_DIR}/dos_data.ld
      COMMAND_EXPAND_LISTS
      VERBATIM)
  endif()
  add_custom_target(${name} ALL DEPENDS ${exe})
  add_dependencies(${name} ${name}_objs ${DOORKIT_DOS_DEPENDS})
endfunction()
