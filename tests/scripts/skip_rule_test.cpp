// Skipped is not passed: a test executable registered as the suite registers its own shows in
// ctest as skipped when it skipped a test, and a database test that skips fails the run once the
// test command started the servers. Checked through ctest itself, on a probe executable in a
// ctest project of its own (the suite's own build folder is left alone).
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct CtestRun {
  int exitCode = -1;
  QString output;
  QMap<QString, QString> status;  // test name → Passed, Failed, Skipped…
};

class SkipRuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    ASSERT_TRUE(dir->isValid());
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/skip_probe");
    ASSERT_TRUE(QFile::exists(probe)) << probe.toStdString();
    QFile lists(dir->filePath(QStringLiteral("CMakeLists.txt")));
    ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
    lists.write(QStringLiteral(R"(cmake_minimum_required(VERSION 3.25)
project(skip_rule NONE)
include("%1/cmake/VelorinTest.cmake")
enable_testing()
foreach(kind IN ITEMS passes skips)
  add_test(NAME db_${kind} COMMAND "%2" --gtest_filter=Probe.${kind})
  velorin_test_properties(db_${kind} DB)
  add_test(NAME plain_${kind} COMMAND "%2" --gtest_filter=Probe.${kind})
  velorin_test_properties(plain_${kind})
endforeach()
add_test(NAME db_fails_and_skips COMMAND "%2" --gtest_filter=Probe.fails:Probe.skips)
velorin_test_properties(db_fails_and_skips DB)
)")
                    .arg(qEnvironmentVariable("VELORIN_SOURCE_DIR"), probe)
                    .toUtf8());
    lists.close();
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(qEnvironmentVariable("VELORIN_CMAKE", QStringLiteral("cmake")),
                {QStringLiteral("-S"), dir->path(), QStringLiteral("-B"), dir->filePath(QStringLiteral("build"))});
    ASSERT_TRUE(cmake.waitForFinished(60000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  // ctest over the probe's project, with the test servers said to be started or not.
  static CtestRun ctest(bool serversStarted) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VELORIN_TEST_SERVERS"));
    if (serversStarted) env.insert(QStringLiteral("VELORIN_TEST_SERVERS"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("VELORIN_CTEST", QStringLiteral("ctest")),
            {QStringLiteral("--test-dir"), dir->filePath(QStringLiteral("build")), QStringLiteral("--output-on-failure")});
    CtestRun r;
    if (!p.waitForFinished(60000)) {
      ADD_FAILURE() << "ctest did not finish";
      return r;
    }
    r.exitCode = p.exitCode();
    r.output = QString::fromUtf8(p.readAll());
    static const QRegularExpression line(QStringLiteral(R"(Test\s+#\d+: (\S+) \.+(?:\*\*\*)?\s*(\w+))"));
    for (auto it = line.globalMatch(r.output); it.hasNext();) {
      const auto m = it.next();
      r.status.insert(m.captured(1), m.captured(2));
    }
    return r;
  }

  static QTemporaryDir* dir;
};
QTemporaryDir* SkipRuleTest::dir = nullptr;

struct RuleCase {
  const char* name;
  bool serversStarted;
  const char* dbSkips;  // what ctest shows for a database test that skipped
};

class SkipRule : public SkipRuleTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SkipRule, a_skip_is_never_a_pass) {
  const CtestRun r = ctest(GetParam().serversStarted);
  const QMap<QString, QString> expected{{QStringLiteral("db_passes"), QStringLiteral("Passed")},
                                        {QStringLiteral("db_skips"), QString::fromLatin1(GetParam().dbSkips)},
                                        {QStringLiteral("plain_passes"), QStringLiteral("Passed")},
                                        {QStringLiteral("plain_skips"), QStringLiteral("Skipped")},
                                        {QStringLiteral("db_fails_and_skips"), QStringLiteral("Failed")}};
  EXPECT_EQ(r.status, expected) << r.output.toStdString();
  EXPECT_NE(r.exitCode, 0) << "a failure beside a skip fails the run";
  EXPECT_EQ(r.output.contains(QStringLiteral("test(s) of a database test skipped although the test servers were started")),
            GetParam().serversStarted)
      << r.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ctest, SkipRule,
    ::testing::Values(RuleCase{"without_servers_a_skip_shows_as_skipped", false, "Skipped"},
                      RuleCase{"with_the_servers_started_a_skipping_database_test_fails", true, "Failed"}),
    [](const ::testing::TestParamInfo<RuleCase>& c) { return std::string(c.param.name); });

}  // namespace
