#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <utility>

class QTcpSocket;

namespace velorin::test {

// A CEP service on loopback for the lookup tests, in the test's own event loop. Each path gets
// the answer set for it (the others a 404); every request's path is kept.
class CepServer {
 public:
  enum class Kind {
    Reply,    // sends `bytes` and closes
    Silent,   // reads the request and never answers
    Endless,  // a 200 without a length, then a body that never ends
    Held,     // reads the request and sends `bytes` only once release() is called
  };
  struct Answer {
    Kind kind = Kind::Reply;
    QByteArray bytes{};
  };

  CepServer();
  ~CepServer();

  // "http://127.0.0.1:<port>/ws/%1/json/"
  QString addressTemplate() const;
  static QByteArray path(const QByteArray& digits) { return "/ws/" + digits + "/json/"; }

  // A whole HTTP response with the status, a JSON content type and the body's length.
  static QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders = {});
  void set(const QByteArray& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
  // Sends the answers held for `path`; false when no request waits there.
  bool release(const QByteArray& path);

  QList<QByteArray> requestPaths;
  int disconnections = 0;  // connections that ended, either side closing
  QByteArray lastRequest;
  qint64 endlessBytesSent = 0;

 private:
  void serve(QTcpSocket* socket);
  void feed(QTcpSocket* socket);

  QTcpServer m_server;
  QHash<QTcpSocket*, QByteArray> m_buffers;
  QHash<QByteArray, Answer> m_answers;
  QList<std::pair<QTcpSocket*, QByteArray>> m_held;  // requests held, with their path
};

}  // namespace velorin::test
