# Runs one fuzz target for SECONDS from a fresh copy of SEEDS in WORK (cmake -P), each input at
# most TIMEOUT seconds. Fails with the end of the fuzzer's output when it finds a crash, a leak,
# a time-out or undefined behaviour; otherwise prints its figures (executions per second among
# them).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
string(REPLACE "|" ";" options "${OPTIONS}")
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=${TIMEOUT} -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/findings/ ${options}
          ${WORK}/corpus ${READ}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
file(WRITE ${WORK}/fuzz.log "${output}")
if(NOT result EQUAL 0)
  string(LENGTH "${output}" length)
  if(length GREATER 12000)
    math(EXPR from "${length} - 12000")
    string(SUBSTRING "${output}" ${from} -1 output)
  endif()
  message(FATAL_ERROR "${FUZZER} failed (${result}); the inputs are in ${WORK}/findings:\n"
                      "...\n${output}")
endif()
string(REGEX MATCHALL "stat::[a-z_]+: *[0-9]+" figures "${output}")
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" done "${output}")
list(JOIN figures "\n" figures)
message("${FUZZER}: ${done}s\n${figures}")
