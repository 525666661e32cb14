/*
 * Downloads small resources from an HTTP server inside the test process and checks both the return
 * value and what is left on disk. The fixture gives each test a temporary folder and a server of
 * its own, and the server answers while downloadFile runs its event loop. Failures of the transfer
 * return false, whereas a local file that cannot be created throws FileError. In every failed
 * transfer the folder must look as it did before.
 */
#include "platform/desktop/download.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using velorin::desktop::downloadFile;
using velorin::files::FileError;

namespace {

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on. The values repeat only after 256
// bytes, so lost or shifted data shows up in the comparison.
QByteArray pattern(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>(i * 7 + 3);
  return b;
}

// A one-thread HTTP server on loopback: /ok1024 serves 1024 bytes, /unannounced2048 2048 bytes
// without a length, /cut promises 4096 and drops the connection after 1000, anything else is 404. It runs inside the download's own event loop.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so they are taken until none is
      // left.
      while (QTcpSocket* s = m_server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    // No port is given, so the system picks a free one and url() reads it back. ASSERT_TRUE cannot
    // be used in a constructor.
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
  }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
  }
  QByteArray lastRequest;

 private:
  void serve(QTcpSocket* s) {
    QByteArray& buf = m_buffers[s];
    // A request may arrive in pieces; nothing is answered until the blank line that ends its
    // headers is in the buffer.
    buf += s->readAll();
    if (!buf.contains("\r\n\r\n")) return;
    lastRequest = buf;
    // "GET /ok1024 HTTP/1.1" split at blanks has the path at index 1; value() gives an empty path
    // for a malformed line, which ends in the 404 branch.
    const QByteArray path = buf.split(' ').value(1);
    if (path == "/ok1024") {
      s->write("HTTP/1.1 200 OK\r\nContent-Length: 1024\r\nConnection: close\r\n\r\n" + pattern(1024));
      s->disconnectFromHost();
    } else if (path == "/unannounced2048") {
      // With no Content-Length, closing the connection is what marks the end of the body.
      s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + pattern(2048));
      s->disconnectFromHost();
    } else if (path == "/cut") {
      s->write("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + pattern(1000));
      // abort() throws away unsent data, so the 1000 bytes are pushed out first;
      // disconnectFromHost() in the other branches sends them by itself.
      s->flush();
      s->abort();
    } else {
      s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
      s->disconnectFromHost();
    }
  }
  QTcpServer m_server;
  QHash<QTcpSocket*, QByteArray> m_buffers;
};

class DownloadTest : public ::testing::Test {
 protected:
  QString target() const { return dir.filePath(QStringLiteral("Suporte.exe")); }
  // Includes hidden files, so a temporary file left under a dotted name is noticed too.
  QStringList leftovers() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
  LocalHttpServer server;
};

TEST_F(DownloadTest, resource_of_1024_bytes_is_written_whole_with_the_agent_name) {
  ASSERT_TRUE(downloadFile(server.url(QStringLiteral("/ok1024")), target(), {QStringLiteral("Velorin")}));
  EXPECT_EQ(read(target()), pattern(1024));
  EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Suporte.exe")});
  EXPECT_TRUE(server.lastRequest.contains("User-Agent: Velorin\r\n")) << server.lastRequest.toStdString();
}

struct FailedCase {
  const char* name;
  bool oldFile;  // a file of that name was there before
  QString path;  // empty: an address where nobody listens
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class FailedDownloadTest : public DownloadTest, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailedDownloadTest, returns_false_and_leaves_the_target_as_it_was) {
  // The block closes the file, so "old" is on disk before the download starts.
  if (GetParam().oldFile) {
    QFile f(target());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  QUrl url = server.url(GetParam().path);
  if (GetParam().path.isEmpty()) {
    QTcpServer probe;  // a port that was free a moment ago refuses the connection
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port is read while the probe still listens; after close() it would be 0.
    url = QUrl(QStringLiteral("http://127.0.0.1:%1/Suporte.exe").arg(probe.serverPort()));
    probe.close();
  }
  EXPECT_FALSE(downloadFile(url, target()));
  if (GetParam().oldFile) {
    EXPECT_EQ(read(target()), QByteArray("old"));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Suporte.exe")});
  } else {
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
  }
}

// /x is answered with a 404 whose nine-byte body must not be saved as the program.
INSTANTIATE_TEST_SUITE_P(Cases, FailedDownloadTest,
                         ::testing::Values(FailedCase{"unreachable_address", false, {}},
                                           FailedCase{"connection_cut_mid_transfer", false, QStringLiteral("/cut")},
                                           FailedCase{"cut_keeps_the_old_file", true, QStringLiteral("/cut")},
                                           FailedCase{"error_status_is_not_a_file", false, QStringLiteral("/x")}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(DownloadTest, a_local_file_that_cannot_be_created_is_an_error_naming_it) {
  const QString path = dir.filePath(QStringLiteral("nowhere/Suporte.exe"));
  try {
    // The resource itself is fine; only the missing folder makes this fail.
    downloadFile(server.url(QStringLiteral("/ok1024")), path);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(path))) << e.text().toStdString();
  }
}

// The size cap: a resource announced larger is not fetched, one found larger on the way is given
// up there; nothing is left behind either way, and the cap itself is allowed.
struct CapCase {
  const char* name;
  QString path;
  qint64 maxBytes;
  bool ok;
};
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class CapTest : public DownloadTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(CapTest, a_resource_over_the_cap_is_refused_and_leaves_nothing) {
  velorin::desktop::DownloadOptions options;
  options.maxBytes = GetParam().maxBytes;
  EXPECT_EQ(downloadFile(server.url(GetParam().path), target(), options), GetParam().ok);
  if (GetParam().ok) {
    // Works because both accepted cases set the cap to the exact size of the resource.
    EXPECT_EQ(read(target()).size(), GetParam().maxBytes);
  } else {
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
  }
}

// 1024 bytes pass a cap of 1024 and fail one of 1023, by the announced length. The 2048 bytes come
// without a length, so a cap of 2047 can be applied only by counting what arrives.
INSTANTIATE_TEST_SUITE_P(Cases, CapTest,
                         ::testing::Values(CapCase{"announced_over", QStringLiteral("/ok1024"), 1023, false},
                                           CapCase{"announced_at_the_cap", QStringLiteral("/ok1024"), 1024, true},
                                           CapCase{"found_over_on_the_way", QStringLiteral("/unannounced2048"), 2047,
                                                   false},
                                           CapCase{"unannounced_at_the_cap", QStringLiteral("/unannounced2048"), 2048,
                                                   true}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
