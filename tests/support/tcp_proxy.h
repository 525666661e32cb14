#pragma once

#include "platform/db/session.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace velorin::test {

// A TCP proxy between the program and the test server, on a loopback port of its own, for the
// faults of a network path: it lets everything through, or freezes (nothing more is forwarded
// either way and new connections wait, as with a server that stopped), or acts on the next
// statement whose bytes hold a given text. It runs on a thread of its own, so it goes on
// forwarding while the test's thread waits inside a statement.
//
//   TcpProxy proxy(cluster.host, cluster.port);
//   proxy.on("insert into", TcpProxy::Action::DropReply);
//   session.open(proxy.route(params));
class TcpProxy {
 public:
  enum class Action {
    FreezeAfter,  // the statement reaches the server, then everything freezes (its answer is held)
    DropReply,    // the statement reaches the server; its whole answer is thrown away and the link cut
    CutAfter,     // the statement reaches the server and the link is cut at once, before any answer
    DropBefore,   // the statement never reaches the server: the link is cut instead
  };

  TcpProxy(const QString& host, int port);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int port() const;
  // The same connection parameters, through the proxy.
  db::ConnectionParams route(db::ConnectionParams params) const;

  // Forwards everything again, what was held first.
  void pass();
  void freeze();
  // Acts on the next statement (client bytes) that holds `pattern`; one action at a time.
  void on(const QByteArray& pattern, Action action);
  // The armed action took place.
  bool triggered() const;
  // Connections accepted so far.
  int accepted() const;

 private:
  struct State;
  std::unique_ptr<State> m;
};

}  // namespace velorin::test
