# brindlecap_add_test(<name> SOURCES <files…> LIBS <targets…>)
# One GoogleTest executable, run through CTest with the shared test main.
function(brindlecap_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} brindlecap_test_support GTest::gmock GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
