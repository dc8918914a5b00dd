# The dos build's parts of the kit, made and installed with the top-level build:
# pc/dos is built as a project of its own (its code is 16-bit, with its own flags) in
# <build>/dos-kit (with the tree's DOS programs, which the kit suite runs the doors with),
# and `cmake --install <build>` installs its parts with the rest of the kit, to the prefix
# and DESTDIR of that install. -DDOORKIT_DOS=OFF leaves them out.
option(DOORKIT_DOS "Build and install the dos build's parts of the kit" ON)
if(DOORKIT_DOS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "The dos build's parts of the kit need g++ (its 16-bit mode), not "
                 "${CMAKE_CXX_COMPILER_ID}: they are left out (-DDOORKIT_DOS=OFF)")
  set(DOORKIT_DOS OFF)
endif()
if(DOORKIT_DOS)
  include(ExternalProject)
  include(GNUInstallDirs)
  set(doorkit_dos_build ${CMAKE_BINARY_DIR}/dos-kit)
  ExternalProject_Add(doorkit_dos
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${doorkit_dos_build}
    PREFIX ${CMAKE_BINARY_DIR}/dos-kit-stamps
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DCMAKE_ASM_COMPILER=${CMAKE_C_COMPILER}
               -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}
               -DCMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR}
               -DCMAKE_INSTALL_LIBDIR=${CMAKE_INSTALL_LIBDIR}
               -DCMAKE_INSTALL_LIBEXECDIR=${CMAKE_INSTALL_LIBEXECDIR}
               -DCMAKE_INSTALL_INCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
               -DCMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  # Read at install time, so that `cmake --install <build> --prefix P` and DESTDIR (from
  # the environment, which the inner install shares) reach the dos parts too. They are
  # the component doorkit_dos (`--component doorkit_dos` installs them alone).
  install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${doorkit_dos_build}\"
                            --prefix \"\${CMAKE_INSTALL_PREFIX}\"
                    RESULT_VARIABLE doorkit_dos_status)
    if(NOT doorkit_dos_status EQUAL 0)
      message(FATAL_ERROR \"installing the dos build's parts of the kit failed\")
    endif()"
    COMPONENT doorkit_dos)
endif()
