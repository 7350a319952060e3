# brindlecap_add_test(<name> SOURCES <files…> LIBS <targets…>
#                     [LABELS <labels…>] [ENVIRONMENT <VAR=value…>])
# One GoogleTest executable, run through CTest with the shared test main.
function(brindlecap_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} brindlecap_test_support GTest::gmock GTest::gtest)
  set(properties "")
  if(ARG_LABELS)
    list(JOIN ARG_LABELS "\\;" labels)
    list(APPEND properties LABELS "${labels}")
  endif()
  # One ENVIRONMENT pair per variable: gtest_discover_tests keeps only the
  # first entry of a list given to a single pair.
  foreach(variable IN LISTS ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${variable}")
  endforeach()
  if(properties)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# brindlecap_gui_test_environment(<out-var> <folder>)
# The environment of a GUI test program: the offscreen platform, and HOME and
# the XDG folders under <folder>, because fontconfig and the platform plugin
# write there even in Qt's test mode. The runtime folder must exist with mode
# 0700, or an offscreen QApplication warns on stderr.
function(brindlecap_gui_test_environment out folder)
  set(runtime "${folder}/runtime")
  file(MAKE_DIRECTORY "${runtime}")
  file(CHMOD "${runtime}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out}
    "QT_QPA_PLATFORM=offscreen"
    "HOME=${folder}/home"
    "XDG_CONFIG_HOME=${folder}/config"
    "XDG_DATA_HOME=${folder}/data"
    "XDG_CACHE_HOME=${folder}/cache"
    "XDG_RUNTIME_DIR=${runtime}"
    PARENT_SCOPE)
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
