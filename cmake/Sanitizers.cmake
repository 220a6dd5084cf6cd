# Sanitized builds for the test command: AddressSanitizer and
# UndefinedBehaviorSanitizer on every target of the build (TALLYHOOK_SANITIZE),
# and libFuzzer's coverage instrumentation so that the fuzz targets in
# tests/fuzz can be linked into the same build (TALLYHOOK_FUZZ, clang only).
option(TALLYHOOK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TALLYHOOK_FUZZ "Build the libFuzzer targets in tests/fuzz (clang)" OFF)

# Passed to the unit tests (TALLYHOOK_SANITIZER_ENV) and to the fuzz tests
# (TALLYHOOK_FUZZ_ENV) through ctest's ENVIRONMENT.
set(TALLYHOOK_SANITIZER_ENV "")
set(TALLYHOOK_FUZZ_ENV "")

if(TALLYHOOK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TALLYHOOK_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
endif()

if(TALLYHOOK_SANITIZE OR TALLYHOOK_FUZZ)
  # A finding stops the program: a test or fuzz run then fails instead of
  # printing a report that nobody reads.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(_asan "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1")
  set(_common "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
              "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0")
  # The unit tests record full stacks for every allocation (Qt's libraries
  # have no frame pointers), so that the suppressions can name Qt's start-up
  # functions. The fuzzers keep the fast unwinder: they never end Qt.
  set(TALLYHOOK_SANITIZER_ENV "ASAN_OPTIONS=${_asan}:fast_unwind_on_malloc=0" ${_common})
  set(TALLYHOOK_FUZZ_ENV "ASAN_OPTIONS=${_asan}" ${_common})
endif()

if(TALLYHOOK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
