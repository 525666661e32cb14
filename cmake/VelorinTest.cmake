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

# velorin_add_pooled_test(<test target> [SERIAL] [GUI] [FILTER <gtest filter>])
# Runs an existing test executable a second time with the program's connections going through
# the test servers' PgBouncer in transaction pooling mode (VELORIN_TEST_VIA_PGBOUNCER=1; the
# fixture's own administration stays direct), as pooled_<target>. FILTER leaves out the cases
# that look at what a pooler hides by design (a server process ended or a server restarted
# while the client's connection, to the pooler, stays up).
function(velorin_add_pooled_test target)
  cmake_parse_arguments(T "SERIAL;GUI" "FILTER" "" ${ARGN})
  set(name pooled_${target})
  if(T_FILTER)
    add_test(NAME ${name} COMMAND ${target} --gtest_filter=${T_FILTER})
  else()
    add_test(NAME ${name} COMMAND ${target})
  endif()
  set(options DB)
  if(T_GUI)
    list(APPEND options GUI)
  endif()
  velorin_test_properties(${name} ${options})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "VELORIN_TEST_VIA_PGBOUNCER=1")
  set_property(TEST ${name} APPEND PROPERTY LABELS pooler)
  if(T_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
