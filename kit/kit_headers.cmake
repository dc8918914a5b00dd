# Writes the kit's header tree (run as cmake -P, from the build): every header of the
# runtime and of pc/ under OUT/doorkit/, and kit/door.h as OUT/doorkit/door.h, with each
# include of another of them named from the kit's directory ("doorlib/..." becomes
# "doorkit/doorlib/..."), so that a door needs only <prefix>/include on its include path
# and no header of the kit can be taken for one of the system's or of the door's own.
# A file is written only when its text changed, so that a door's build is not redone
# for nothing.
#   cmake -DSRC=<top of the tree> -DOUT=<include directory> -P kit/kit_headers.cmake
if(NOT SRC OR NOT OUT)
  message(FATAL_ERROR "kit_headers.cmake: SRC and OUT must be given")
endif()
file(GLOB_RECURSE doorlib_headers RELATIVE ${SRC} ${SRC}/doorlib/*.h)
file(GLOB pc_headers RELATIVE ${SRC} ${SRC}/pc/*.h)
set(wanted "")
foreach(rel ${doorlib_headers} ${pc_headers} kit/door.h)
  if(rel STREQUAL "kit/door.h")
    set(dest ${OUT}/doorkit/door.h)
  else()
    set(dest ${OUT}/doorkit/${rel})
  endif()
  list(APPEND wanted ${dest})
  file(READ ${SRC}/${rel} text)
  string(REGEX REPLACE "#include \"(doorlib|pc)/" "#include \"doorkit/\\1/" text "${text}")
  set(old "")
  if(EXISTS ${dest})
    file(READ ${dest} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${dest} "${text}")
  endif()
endforeach()
# A header that left the tree leaves the kit too.
file(GLOB_RECURSE present ${OUT}/doorkit/*.h)
foreach(f ${present})
  list(FIND wanted ${f} at)
  if(at EQUAL -1)
    file(REMOVE ${f})
  endif()
endforeach()
