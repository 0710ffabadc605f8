# Fails when a source or header of the portable layers includes anything but a C++ standard
# header: those layers build unchanged for every system, and the system's own headers belong
# to src/platform/posix and src/platform/win32. A standard header has a plain name (<cstdint>,
# <string>); a name with an ending or a folder (<unistd.h>, <sys/stat.h>) is a system's.
# Run as: cmake -DSOURCE_DIR=... -P portable_sources.cmake
file(GLOB files
  ${SOURCE_DIR}/src/run/*.h ${SOURCE_DIR}/src/run/*.cpp
  ${SOURCE_DIR}/src/convert/*.h ${SOURCE_DIR}/src/convert/*.cpp
  ${SOURCE_DIR}/src/step/*.h ${SOURCE_DIR}/src/step/*.cpp
  ${SOURCE_DIR}/src/platform/*.h ${SOURCE_DIR}/src/platform/*.cpp)
set(found)
foreach(file ${files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" name "${line}")
    if(name MATCHES "[./]")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      list(APPEND found "${shown}: <${name}>")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "system headers in the portable layers:\n  ${text}")
endif()
