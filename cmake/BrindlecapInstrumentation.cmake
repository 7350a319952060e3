# Build-wide switches for measuring and hardening: the benchmarks, the
# libFuzzer tree and the sanitized test tree. Included before any target is
# defined, so the flags reach every library, the fakes, tests and programs.

option(BRINDLECAP_BENCHMARKS "Build the Google Benchmark programs in bench/" ON)
option(BRINDLECAP_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
option(BRINDLECAP_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(BRINDLECAP_FUZZ AND BRINDLECAP_SANITIZE)
  message(FATAL_ERROR "BRINDLECAP_FUZZ and BRINDLECAP_SANITIZE need separate build trees.")
endif()

if(BRINDLECAP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR
      "BRINDLECAP_FUZZ needs clang (libFuzzer), but the C++ compiler is ${CMAKE_CXX_COMPILER_ID}. "
      "Configure a separate tree with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, "
      "as scripts/fuzz does.")
  endif()
  # The fuzz targets add libFuzzer's main when they link. Clang 14 cannot
  # assemble coroutines instrumented for both coverage and the "function"
  # check of "undefined" ("Cannot represent a difference across sections"),
  # so that one check is left out.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -g -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

if(BRINDLECAP_SANITIZE)
  # GCC's "undefined" leaves out float-cast-overflow, the very class of the
  # rule that a real out of the integer range reads as absent: name it.
  set(BRINDLECAP_SANITIZE_FLAGS
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1)
  add_compile_options(${BRINDLECAP_SANITIZE_FLAGS})
  add_link_options(${BRINDLECAP_SANITIZE_FLAGS})
endif()
