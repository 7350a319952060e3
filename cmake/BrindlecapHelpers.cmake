# brindlecap_add_test(<name> SOURCES <files…> LIBS <targets…>)
# One GoogleTest executable, run through CTest with the shared test main.
function(brindlecap_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} brindlecap_test_support GTest::gmock GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# Where the outside components live, fixed per executable at build time.
set(BRINDLECAP_MOBILEDEVICE_PATH "/System/Library/PrivateFrameworks/MobileDevice.framework/MobileDevice"
    CACHE STRING "MobileDevice framework compiled into the program")
set(BRINDLECAP_XCRUN_PATH "/usr/bin/xcrun" CACHE STRING "xcrun compiled into the program")
set(BRINDLECAP_PLUTIL_PATH "/usr/bin/plutil" CACHE STRING "plutil compiled into the program")
set(BRINDLECAP_DU_PATH "/usr/bin/du" CACHE STRING "du compiled into the program")

# brindlecap_platform_paths(<target> [MOBILEDEVICE p] [XCRUN p] [PLUTIL p] [DU p])
# Compiles builtInPlatformPaths() into one executable. Every executable that
# links brindlecap_devices calls it; omitted paths take the cache defaults.
function(brindlecap_platform_paths target)
  cmake_parse_arguments(ARG "" "MOBILEDEVICE;XCRUN;PLUTIL;DU" "" ${ARGN})
  foreach(kind MOBILEDEVICE XCRUN PLUTIL DU)
    if(NOT DEFINED ARG_${kind})
      set(ARG_${kind} "${BRINDLECAP_${kind}_PATH}")
    endif()
  endforeach()
  target_sources(${target} PRIVATE "${Brindlecap_SOURCE_DIR}/src/devices/platform_paths.cpp")
  target_compile_definitions(${target} PRIVATE
    BRINDLECAP_BUILTIN_MOBILEDEVICE_PATH="${ARG_MOBILEDEVICE}"
    BRINDLECAP_BUILTIN_XCRUN_PATH="${ARG_XCRUN}"
    BRINDLECAP_BUILTIN_PLUTIL_PATH="${ARG_PLUTIL}"
    BRINDLECAP_BUILTIN_DU_PATH="${ARG_DU}")
endfunction()
