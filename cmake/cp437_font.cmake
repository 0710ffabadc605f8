# quillbrook_cp437_font: the 8x16 CP437 font of the Windows window (platform/win32/cp437_font.h),
# generated at build time from GNU Unifont (Debian package unifont), never committed. The same
# glyphs land as a raw 4096-byte file, QB_CP437_FONT_RAW, and the character of each code as a
# UTF-8 file of 256 lines, QB_CP437_CHARACTERS, for the tests that read the window.
# Required for a Windows build; elsewhere built when unifont is installed.
find_file(QB_UNIFONT_HEX NAMES unifont.hex unifont.hex.gz
  PATHS /usr/share/unifont /usr/share/fonts/unifont /usr/local/share/unifont
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QB_UNIFONT_HEX)
  if(WIN32)
    message(FATAL_ERROR "unifont.hex not found: install Debian's unifont package or set QB_UNIFONT_HEX")
  endif()
  message(STATUS "unifont.hex not found: the CP437 font and its tests are left out")
  return()
endif()

set(QB_FONT_DIR ${CMAKE_BINARY_DIR}/cp437_font)
set(QB_CP437_FONT_CPP ${QB_FONT_DIR}/cp437_font.cpp)
set(QB_CP437_FONT_RAW ${QB_FONT_DIR}/cp437_font.raw)
set(QB_CP437_CHARACTERS ${QB_FONT_DIR}/cp437_characters.txt)

set(QB_UNIFONT_TEXT ${QB_UNIFONT_HEX})
if(QB_UNIFONT_HEX MATCHES "\\.gz$")
  set(QB_UNIFONT_TEXT ${QB_FONT_DIR}/unifont.hex)
  add_custom_command(OUTPUT ${QB_UNIFONT_TEXT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QB_FONT_DIR}
    COMMAND sh -c "gzip -dc \"$0\" > \"$1\"" ${QB_UNIFONT_HEX} ${QB_UNIFONT_TEXT}
    DEPENDS ${QB_UNIFONT_HEX}
    VERBATIM)
endif()

if(CMAKE_CROSSCOMPILING)
  # The generator runs during the build, so it is built for the build machine: a project of its
  # own with the build machine's compiler, not the cross compiler.
  include(ExternalProject)
  set(QB_FONT_GENERATOR ${CMAKE_BINARY_DIR}/host_tools/cp437_font_generator)
  ExternalProject_Add(cp437_font_generator_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/cp437_font
    BINARY_DIR ${CMAKE_BINARY_DIR}/host_tools
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QB_FONT_GENERATOR})
  set(QB_FONT_GENERATOR_TARGET cp437_font_generator_host)
else()
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/cp437_font ${CMAKE_BINARY_DIR}/host_tools)
  set(QB_FONT_GENERATOR $<TARGET_FILE:cp437_font_generator>)
  set(QB_FONT_GENERATOR_TARGET cp437_font_generator)
endif()

add_custom_command(OUTPUT ${QB_CP437_FONT_CPP} ${QB_CP437_FONT_RAW} ${QB_CP437_CHARACTERS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QB_FONT_DIR}
  COMMAND ${QB_FONT_GENERATOR} ${QB_UNIFONT_TEXT} ${QB_CP437_FONT_CPP} ${QB_CP437_FONT_RAW}
          ${QB_CP437_CHARACTERS}
  DEPENDS ${QB_FONT_GENERATOR_TARGET} ${QB_UNIFONT_TEXT}
  COMMENT "Generating the CP437 font from ${QB_UNIFONT_HEX}"
  VERBATIM)
# Its include root holds platform/win32/cp437_font.h alone, so that linking the font hands the
# window's layer no other header.
set(QB_FONT_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include_roots/quillbrook_cp437_font)
qb_add_include_root(${QB_FONT_INCLUDE_ROOT} platform/win32 cp437_font.h)
add_library(quillbrook_cp437_font STATIC ${QB_CP437_FONT_CPP}
  ${CMAKE_SOURCE_DIR}/src/platform/win32/cp437_font.h)
target_include_directories(quillbrook_cp437_font PUBLIC ${QB_FONT_INCLUDE_ROOT})
