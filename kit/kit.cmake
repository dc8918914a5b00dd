# The door kit, as `cmake --install` lays it out under the prefix:
#   include/doorkit/            the headers, each include named from there (<doorkit/door.h>)
#   lib/doorkit/                the host libraries: the virtual PC and the runtime's floors
#   lib/cmake/DoorKit/          the CMake package (find_package(DoorKit CONFIG)) and its version
#   lib/pkgconfig/doorkit.pc    the same for pkg-config
#   bin/                        mknode, standin-board, gleaner, oneliner
#   share/man/                  their man pages and door(7), the command line of every door
# and, when the dos build is installed with it, its parts in lib/doorkit/dos/ and
# libexec/doorkit/ with doorkit_add_dos_door() in the package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DOORKIT_LIBDIR ${CMAKE_INSTALL_LIBDIR}/doorkit)
set(DOORKIT_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/DoorKit)
set(DOORKIT_HEADERS ${CMAKE_BINARY_DIR}/kit/include)

# The headers as the kit has them, written again on every build (only what changed is
# touched); the tree's own code keeps its includes as they are.
add_custom_target(doorkit_headers ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DOUT=${DOORKIT_HEADERS}
          -P ${CMAKE_SOURCE_DIR}/kit/kit_headers.cmake
  COMMENT "The kit's headers"
  VERBATIM)
install(DIRECTORY ${DOORKIT_HEADERS}/doorkit DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The libraries' names in the package: DoorKit::pc, ::core, ::platform, ::console,
# ::board, and ::doorlib for all of it. An author's target gets the headers and C++20
# from them, and none of this tree's warning options.
set_target_properties(pc_host PROPERTIES EXPORT_NAME pc)
target_compile_features(pc_host PUBLIC cxx_std_20)
target_include_directories(pc_host INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
foreach(floor ${DOORLIB_FLOORS})
  set_target_properties(doorlib_${floor} PROPERTIES EXPORT_NAME ${floor})
endforeach()
set(pc_extra_libs "")
if(TELNET_LIBRARY AND TELNET_INCLUDE)
  string(APPEND pc_extra_libs " -ltelnet")
endif()
if(SANITIZE)
  # A kit built with the sanitizers needs them in the door's link as well.
  target_link_options(pc_host INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  string(APPEND pc_extra_libs " -fsanitize=address,undefined")
endif()
set(DOORKIT_PC_EXTRA_LIBS "${pc_extra_libs}")
install(TARGETS pc_host doorlib_core doorlib_platform doorlib_console doorlib_board doorlib
        EXPORT DoorKitTargets
        ARCHIVE DESTINATION ${DOORKIT_LIBDIR})
install(EXPORT DoorKitTargets NAMESPACE DoorKit:: DESTINATION ${DOORKIT_CMAKEDIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/kit/DoorKitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/kit/DoorKitConfig.cmake
  INSTALL_DESTINATION ${DOORKIT_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR)
# A door that asks for this kit's version or an older one gets it; one that asks for a
# newer one (a 1.1 call, a 2.0) does not, as this kit lacks what it relies on.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kit/DoorKitConfigVersion.cmake
  VERSION ${DOORKIT_VERSION} COMPATIBILITY AnyNewerVersion)
install(FILES ${CMAKE_BINARY_DIR}/kit/DoorKitConfig.cmake ${CMAKE_BINARY_DIR}/kit/DoorKitConfigVersion.cmake
        DESTINATION ${DOORKIT_CMAKEDIR})

# pkg-config finds the prefix from where the file lies, so that an install under another
# --prefix or DESTDIR than the one configured still names its own directories.
file(RELATIVE_PATH DOORKIT_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" DOORKIT_PC_TO_PREFIX "${DOORKIT_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/kit/doorkit.pc.in ${CMAKE_BINARY_DIR}/kit/doorkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kit/doorkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The programs: what a door author tries a door with, and the tree's own two.
install(TARGETS mknode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program gleaner oneliner)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(PROGRAMS tools/standin_board.py DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME standin-board)

# The man pages, each into the directory of its section.
file(GLOB DOORKIT_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-9])
foreach(page ${DOORKIT_MAN_PAGES})
  string(REGEX MATCH "[1-9]$" section ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
