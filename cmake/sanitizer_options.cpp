// Built into every program of a sanitizer build, so that a finding fails whatever starts the
// program: ctest, a test's pseudo terminal with a cleared environment, or the converter starting
// its assembler. Ending by abort keeps a finding apart from any exit status a program chooses.
// ASAN_OPTIONS and UBSAN_OPTIONS given at run time still take precedence.

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "abort_on_error=1:halt_on_error=1:detect_leaks=1:check_initialization_order=1";
}

extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}
