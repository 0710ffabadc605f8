# qb_add_include_root(ROOT FOLDER HEADER...) fills the include root ROOT (in the build tree)
# with links to the given headers of src/FOLDER, as FOLDER/NAME.h. Where the system cannot make
# links, the headers are copied, and a change to one of them configures the build again.
function(qb_add_include_root root folder)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${ARGN})
    set(original ${CMAKE_SOURCE_DIR}/src/${folder}/${header})
    file(CREATE_LINK ${original} ${root}/${folder}/${header} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      configure_file(${original} ${root}/${folder}/${header} COPYONLY)
    endif()
  endforeach()
endfunction()

# qb_add_layer(TARGET FOLDER SOURCES ... HEADERS ... [LINKS ...]) makes the static library
# TARGET of the files of src/FOLDER, linked to the layers LINKS.
#
# The library's include root (made by qb_add_include_root) holds the headers of FOLDER alone
# and is handed on to whatever links the library. A source of a layer thus finds its own
# headers and those of the layers it links, and no other: an include of a layer above is a
# missing file.
#
# With BUILD_TESTING, TARGET_headers compiles each header alone with the same roots, so that a
# header that needs a header of a layer above, or one it does not include itself, fails the
# build even when no source of its layer includes it.
function(qb_add_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "SOURCES;HEADERS;LINKS")
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  set(checks ${CMAKE_BINARY_DIR}/header_checks/${target})
  qb_add_include_root(${root} ${folder} ${LAYER_HEADERS})
  set(sources)
  foreach(source ${LAYER_SOURCES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${folder}/${source})
  endforeach()
  set(check_sources)
  foreach(header ${LAYER_HEADERS})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${folder}/${header})
    string(MAKE_C_IDENTIFIER ${header} check_name)
    file(CONFIGURE OUTPUT ${checks}/${check_name}.cpp
         CONTENT "#include \"${folder}/${header}\"\n")
    list(APPEND check_sources ${checks}/${check_name}.cpp)
  endforeach()

  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${root})
  if(LAYER_LINKS)
    target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
  endif()
  if(check_sources AND BUILD_TESTING)
    add_library(${target}_headers OBJECT ${check_sources})
    target_link_libraries(${target}_headers PRIVATE ${target})
  endif()
endfunction()
