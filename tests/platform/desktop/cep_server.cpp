/*
 * Answers HTTP requests on loopback with whatever the test set for each path. serve() gathers a
 * connection's bytes until the blank line that ends the headers, then replies, stays silent, holds
 * the socket for release(), or starts a body that feed() keeps going. It all runs on Qt signals,
 * so the event loop must turn for anything to be answered.
 */
#include "platform/desktop/cep_server.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

namespace velorin::test {

namespace {

// Both the size of each write and the limit of unsent bytes above which feed() waits.
constexpr qint64 kChunk = 16 * 1024;
// An endless body still stops somewhere, so that a lookup that reads on cannot fill the memory.
constexpr qint64 kEndlessLimit = 256LL * 1024 * 1024;

}  // namespace

CepServer::CepServer() {
  QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
      QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
        ++disconnections;
        // A later socket may get the same address and must not find an old request there.
        m_buffers.remove(s);
        s->deleteLater();
      });
    }
  });
  EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
}

CepServer::~CepServer() {
  m_server.close();
  // The connections go first, without telling this half-destroyed server.
  for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>()) {
    // Dropping the signals first keeps abort() and delete from calling handlers that touch the
    // members.
    s->disconnect();
    s->abort();
    delete s;
  }
}

QString CepServer::addressTemplate() const {
  // The second arg puts a literal %1 back, the place for the digits: port 8080 gives
  // :8080/ws/%1/json/.
  return QStringLiteral("http://127.0.0.1:%1/ws/%2/json/").arg(m_server.serverPort()).arg(QStringLiteral("%1"));
}

QByteArray CepServer::response(int status, const QByteArray& body, const QByteArray& extraHeaders) {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json; charset=utf-8\r\n" +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" +
         body;
}

void CepServer::serve(QTcpSocket* s) {
  QByteArray& buffer = m_buffers[s];
  if (buffer.contains("\r\n\r\n")) {  // answered already: whatever follows is ignored
    s->readAll();
    return;
  }
  buffer += s->readAll();
  if (!buffer.contains("\r\n\r\n")) return;
  lastRequest = buffer;
  // In "GET /path HTTP/1.1" the second word is the path; value() gives an empty one if it is
  // missing.
  const QByteArray path = buffer.split(' ').value(1);
  requestPaths.append(path);
  const Answer answer = m_answers.value(path, {Kind::Reply, response(404, "{}")});
  switch (answer.kind) {
    case Kind::Silent:
      return;
    case Kind::Held:
      m_held.append({s, path});
      // A client may leave before release(), which must not then write to a deleted socket.
      QObject::connect(s, &QObject::destroyed, [this, s] {
        m_held.removeIf([s](const auto& h) { return h.first == s; });
      });
      return;
    case Kind::Endless:
      s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
      QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { feed(s); });
      feed(s);
      return;
    case Kind::Reply:
      s->write(answer.bytes);
      s->disconnectFromHost();
      return;
  }
}

bool CepServer::release(const QByteArray& path) {
  bool any = false;
  for (const auto& [socket, held] : std::as_const(m_held)) {
    if (held != path) continue;
    socket->write(m_answers.value(path).bytes);
    socket->disconnectFromHost();
    any = true;
  }
  // Removed after the loop, since changing the list while walking it would break the iteration.
  m_held.removeIf([&path](const auto& h) { return h.second == path; });
  return any;
}

void CepServer::feed(QTcpSocket* s) {
  // At 16 KiB or less unsent another chunk is added, so at most 32 KiB wait; bytesWritten calls
  // again as they drain.
  if (s->state() != QAbstractSocket::ConnectedState || s->bytesToWrite() > kChunk) return;
  // The count is shared by all connections, so the limit holds for the server's whole life unless
  // a test resets it.
  if (endlessBytesSent >= kEndlessLimit) {
    s->disconnectFromHost();
    return;
  }
  s->write(QByteArray(kChunk, ' '));
  endlessBytesSent += kChunk;
}

}  // namespace velorin::test
