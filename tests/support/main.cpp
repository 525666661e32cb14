// Test entry shared by every test executable: one QApplication for widgets and event loops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>

#ifndef VELORIN_TEST_SKIP_CODE
#error "VELORIN_TEST_SKIP_CODE comes from the build"
#endif

int main(int argc, char** argv) {
  // Windows are real but never shown on a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
  if (result != 0 || skipped == 0) return result;
  // A skipped test is not a passed one. A database test that skips although the test command
  // started the servers for it fails: whatever it lacked, it was meant to run.
  const bool serversStarted = qEnvironmentVariableIntValue("VELORIN_TEST_SERVERS") == 1;
  if (serversStarted && qEnvironmentVariableIntValue("VELORIN_TEST_DB") == 1) {
    std::fprintf(stderr, "%d test(s) of a database test skipped although the test servers were started\n", skipped);
    return 1;
  }
  return VELORIN_TEST_SKIP_CODE;
}
