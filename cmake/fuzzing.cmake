# libFuzzer build: -DQB_FUZZ=ON with clang builds the fuzz targets, and instruments every target
# for them (coverage, AddressSanitizer, UndefinedBehaviorSanitizer; undefined behaviour is a
# crash, not a warning). Not meant for the program itself: build only the fuzz targets there.
#   cmake -S . -B build-fuzz -DQB_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
option(QB_FUZZ "Build the fuzz targets (needs clang)" OFF)
set(QB_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz test runs its target")

if(QB_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QB_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # Bounds checks of the standard containers: an index past the end of a member array stays
  # inside its object, where AddressSanitizer does not look.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# A fuzz target and its test: QB_FUZZ_SECONDS of fuzzing that starts from a fresh copy of the
# seeds in the build tree, where the new inputs and any crashing input land; READ names a folder
# of further inputs that is read in place; an input that runs longer than TIMEOUT seconds (10
# unless given) is a finding. The source tree is never written.
function(qb_add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "SEEDS;READ;TIMEOUT" "SOURCES;LIBRARIES;OPTIONS" ${ARGN})
  if(NOT FUZZ_TIMEOUT)
    set(FUZZ_TIMEOUT 10)
  endif()
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  string(REPLACE ";" "|" options "${FUZZ_OPTIONS}")
  add_test(NAME ${name}_run
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${FUZZ_SEEDS}
            -DREAD=${FUZZ_READ} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}_work
            -DSECONDS=${QB_FUZZ_SECONDS} -DTIMEOUT=${FUZZ_TIMEOUT} "-DOPTIONS=${options}"
            -P ${CMAKE_SOURCE_DIR}/cmake/run_fuzzer.cmake)
  math(EXPR timeout "${QB_FUZZ_SECONDS} + ${FUZZ_TIMEOUT} + 120")
  set_tests_properties(${name}_run PROPERTIES LABELS fuzz TIMEOUT ${timeout})
endfunction()
