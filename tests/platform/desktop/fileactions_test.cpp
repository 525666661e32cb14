// The desktop's open and print: what it is asked to start, and the launcher tests put in its place.
#include "platform/desktop/fileactions.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

namespace desktop = velorin::desktop;

namespace {

// ---- Opening and printing ------------------------------------------------------------------------

TEST(FileRequests, open_is_the_file_url_and_print_an_argument_list_or_the_shell_verb) {
  // The name holds a semicolon, blanks, a command substitution and quotes, which a shell would act
  // on. The checks below pass only if the path travels as plain data, whole, in a URL, an argument
  // or a field of its own.
  const QString path = QStringLiteral("/home/ana/.local/share/Velorin/RG; rm -rf ~ $(x) 'a'.pdf");
  const desktop::FileRequest open = desktop::openFileRequest(path);
  EXPECT_EQ(open.kind, desktop::FileRequest::Kind::Open);
  EXPECT_EQ(open.url.toLocalFile(), path);
  EXPECT_TRUE(open.program.isEmpty() && open.arguments.isEmpty());

  const desktop::FileRequest lp = desktop::printFileRequest(path, desktop::Desktop::Posix);
  EXPECT_EQ(lp.program, QStringLiteral("lp"));
  EXPECT_EQ(lp.arguments, QStringList{path}) << "the path whole, as one argument";
  EXPECT_TRUE(lp.verb.isEmpty());

  const desktop::FileRequest shell = desktop::printFileRequest(path, desktop::Desktop::Windows);
  EXPECT_EQ(shell.verb, QStringLiteral("print"));
  EXPECT_EQ(shell.path, path);
  EXPECT_TRUE(shell.program.isEmpty() && shell.arguments.isEmpty());

  // lp reads an argument that starts with a dash as an option, so the relative name has to come
  // out as an absolute path. value(0) gives an empty string on an empty list, so a missing
  // argument fails the check instead of reading past the end.
  EXPECT_TRUE(desktop::printFileRequest(QStringLiteral("-d lixo.pdf"), desktop::Desktop::Posix)
                  .arguments.value(0)
                  .startsWith(QLatin1Char('/')))
      << "a relative name never reaches lp as an option";
}

// Starts nothing: it keeps the request and calls done before launch returns, so a test can look at
// the results right after openFile or printFile.
class Recorder : public desktop::FileLauncher {
 public:
  void launch(const desktop::FileRequest& r, QWidget*, desktop::LaunchDone done) override {
    requests.push_back(r);
    done(answer);
  }
  std::vector<desktop::FileRequest> requests;
  desktop::LaunchResult answer{.ok = true};
};

TEST(FileRequests, open_and_print_go_through_the_launcher_in_place) {
  Recorder recorder;
  EXPECT_EQ(desktop::setFileLauncher(&recorder), nullptr) << "the desktop's own was in place";
  // recorder lives on this stack, so its pointer has to be taken out of the global place on any
  // way out, an ASSERT's early return included.
  const auto restore = qScopeGuard([] { desktop::setFileLauncher(nullptr); });
  std::vector<desktop::LaunchResult> results;
  const auto keep = [&](const desktop::LaunchResult& r) { results.push_back(r); };
  desktop::openFile(QStringLiteral("/tmp/a.pdf"), nullptr, keep);
  // Changed between the two calls, so that each result shows the answer of its own call.
  recorder.answer = {.ok = false, .reason = QStringLiteral("recusado")};
  desktop::printFile(QStringLiteral("/tmp/a.pdf"), nullptr, keep);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
  EXPECT_EQ(results[1].reason, QStringLiteral("recusado"));
  ASSERT_EQ(recorder.requests.size(), 2u);
  EXPECT_EQ(recorder.requests[0], desktop::openFileRequest(QStringLiteral("/tmp/a.pdf")));
  EXPECT_EQ(recorder.requests[1], desktop::printFileRequest(QStringLiteral("/tmp/a.pdf")));
}

}  // namespace
