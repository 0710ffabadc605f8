# Sanitizer build: -DQB_SANITIZE=address,undefined builds every target (the program, its
# assembler, the tests) with those sanitizers. A finding is never recovered from: the program
# that made it ends at once, and the test that started it fails.
set(QB_SANITIZE "" CACHE STRING "Sanitizers to build everything with, e.g. address,undefined")

if(QB_SANITIZE)
  add_compile_options(-fsanitize=${QB_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QB_SANITIZE})
  # Bounds checks of the standard containers: an index past the end of a member array stays
  # inside its object, where AddressSanitizer does not look.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# Gives every executable below dir the built-in sanitizer settings. Called once all targets exist.
function(qb_add_sanitizer_options dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/sanitizer_options.cpp)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    qb_add_sanitizer_options(${subdirectory})
  endforeach()
endfunction()
