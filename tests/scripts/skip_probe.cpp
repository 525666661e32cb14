// Stands in for a test executable in the test of the skip rule: each case does what its name says.
#include <gtest/gtest.h>

TEST(Probe, passes) { SUCCEED(); }
TEST(Probe, skips) { GTEST_SKIP() << "VELORIN_TEST_PGPORT not set: run through test.sh"; }
TEST(Probe, fails) { ADD_FAILURE() << "a failure"; }
