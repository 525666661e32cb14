# How a test executable is registered with ctest; shared by tests/CMakeLists.txt and the test
# of the skip rule, which registers a probe in a project of its own.

# The exit code of a test executable that skipped tests and failed none (tests/support/main.cpp):
# ctest shows such a run as skipped, never as passed.
set(VELORIN_TEST_SKIP_CODE 77)

# velorin_test_properties(<test> [GUI] [DB] [TIMEOUT <s>])
# GUI runs it on Qt's offscreen platform. DB marks it as needing the throwaway servers that
# test.sh starts (their settings come through the environment): it is labelled db, and once the
# servers were started (VELORIN_TEST_SERVERS=1) a skip is a failure.
function(velorin_test_properties name)
  cmake_parse_arguments(T "GUI;DB" "TIMEOUT" "" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "VELORIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(T_DB)
    list(APPEND env "VELORIN_TEST_DB=1")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}"
    SKIP_RETURN_CODE ${VELORIN_TEST_SKIP_CODE})
  if(T_DB)
    set_property(TEST ${name} APPEND PROPERTY LABELS db)
  endif()
endfunction()
