/*
 * Relays bytes between client connections and a server, and disturbs the stream on request. One
 * worker thread runs State::run(): it sends what was held, polls the listener and both ends of
 * each link, and hands ready sockets to fromClient() or fromServer(). The test's thread steers it
 * through frozen and armed, which the mutex guards, through atomics, and through a pipe that gets
 * the worker out of poll(). The list of links belongs to the worker until the destructor has
 * joined it.
 */
#include "support/tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velorin::test {

namespace {

// Tries the resolved addresses in turn and returns the first socket that connects, or -1 when the
// name does not resolve or no address accepts. The caller owns the descriptor.
int connectTo(const QString& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

// send() may take only part of the data, so the loop goes on from where the last call stopped.
// MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which would by default
// end the test process.
bool sendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// One client connection and its link to the server.
struct Link {
  int client = -1;
  int server = -1;
  QByteArray heldForServer;  // bytes read while frozen, forwarded on pass()
  QByteArray heldForClient;
  bool dropping = false;  // the answer to the statement is being thrown away
  QByteArray answer;      // what arrived of it, read message by message
  bool dead = false;
};

// The server's answer is over once ReadyForQuery ('Z') arrived: each message is a type byte and
// a length that counts itself.
bool answerComplete(const QByteArray& bytes) {
  qsizetype at = 0;
  // Five bytes hold the type and the length. ReadyForQuery is 'Z' with length 5, six bytes in all:
  // when only five have arrived, 5 < 1 + 5 and the answer is not complete yet.
  while (bytes.size() - at >= 5) {
    const char type = bytes.at(at);
    quint32 len = 0;
    // The length may be unaligned and is in network byte order, hence the copy and ntohl().
    std::memcpy(&len, bytes.constData() + at + 1, 4);
    len = ntohl(len);
    if (bytes.size() - at < 1 + static_cast<qsizetype>(len)) return false;
    if (type == 'Z') return true;
    at += 1 + static_cast<qsizetype>(len);
  }
  return false;
}

}  // namespace

struct TcpProxy::State {
  QString host;
  int targetPort = 0;
  int listener = -1;
  int port = 0;
  int wake[2] = {-1, -1};
  std::thread worker;
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::atomic<bool> triggered{false};

  std::mutex mutex;
  bool frozen = false;
  std::optional<std::pair<QByteArray, Action>> armed;

  std::list<Link> links;  // the worker's own

  // One byte makes the pipe readable. The pipe is non-blocking, so when it is full the byte is
  // dropped, and those already in it wake the worker.
  void poke() const {
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
  }

  // May run twice on one link, since closed descriptors become -1. The entry stays in the list
  // because run() can still hold pointers to it in this round.
  void kill(Link& l) {
    if (l.client >= 0) ::close(l.client);
    if (l.server >= 0) ::close(l.server);
    l.client = l.server = -1;
    l.dead = true;
  }

  void fromClient(Link& l, bool frozenNow) {
    char buf[65536];
    const ssize_t n = ::recv(l.client, buf, sizeof buf, 0);
    if (n <= 0) {
      kill(l);
      return;
    }
    QByteArray chunk(buf, n);
    // Happens when the freeze came after run() had chosen its sockets for this round; the bytes
    // are already read, so they must be kept.
    if (frozenNow) {
      l.heldForServer += chunk;
      return;
    }
    std::optional<Action> act;
    {
      // Disarming under the same lock as the match makes the action happen once, on the link whose
      // chunk matched first. The pattern is looked for within this one chunk.
      const std::lock_guard lock(mutex);
      if (armed && chunk.contains(armed->first)) {
        act = armed->second;
        armed.reset();
      }
    }
    if (!act) {
      if (!sendAll(l.server, chunk.constData(), static_cast<size_t>(chunk.size()))) kill(l);
      return;
    }
    triggered = true;
    switch (*act) {
      case Action::DropBefore:
        kill(l);
        return;
      case Action::CutAfter:
        // The result does not matter here, as the link is closed either way.
        sendAll(l.server, chunk.constData(), static_cast<size_t>(chunk.size()));
        kill(l);
        return;
      case Action::DropReply:
        if (!sendAll(l.server, chunk.constData(), static_cast<size_t>(chunk.size()))) kill(l);
        l.dropping = true;
        return;
      case Action::FreezeAfter: {
        if (!sendAll(l.server, chunk.constData(), static_cast<size_t>(chunk.size()))) kill(l);
        const std::lock_guard lock(mutex);
        frozen = true;
        return;
      }
    }
  }

  void fromServer(Link& l, bool frozenNow) {
    char buf[65536];
    const ssize_t n = ::recv(l.server, buf, sizeof buf, 0);
    if (n <= 0) {
      kill(l);
      return;
    }
    if (l.dropping) {
      l.answer.append(buf, n);
      // Waiting for ReadyForQuery means the server has finished with the statement before the
      // client loses its link.
      if (answerComplete(l.answer)) kill(l);
      return;
    }
    if (frozenNow) {
      l.heldForClient.append(buf, n);
      return;
    }
    if (!sendAll(l.client, buf, static_cast<size_t>(n))) kill(l);
  }

  void run() {
    while (!stop) {
      bool frozenNow;
      {
        const std::lock_guard lock(mutex);
        frozenNow = frozen;
      }
      // Held bytes go out before anything new is read, which keeps each stream in order.
      if (!frozenNow) {
        for (Link& l : links) {
          if (l.dead) continue;
          if (!l.heldForServer.isEmpty() && !sendAll(l.server, l.heldForServer.constData(),
                                                    static_cast<size_t>(l.heldForServer.size())))
            kill(l);
          if (!l.dead && !l.heldForClient.isEmpty() &&
              !sendAll(l.client, l.heldForClient.constData(), static_cast<size_t>(l.heldForClient.size())))
            kill(l);
          l.heldForServer.clear();
          l.heldForClient.clear();
        }
      }
      // Dead links go before pointers to the rest are taken below. List nodes do not move, so
      // adding a link after accept() leaves those pointers valid.
      links.remove_if([](const Link& l) { return l.dead; });

      // A frozen path reads nothing and accepts nothing: whatever is sent waits in the kernel.
      std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
      if (!frozenNow) fds.push_back({listener, POLLIN, 0});
      std::vector<std::pair<Link*, bool>> owners;  // per fd after the first ones: link, is client
      if (!frozenNow) {
        for (Link& l : links) {
          fds.push_back({l.client, POLLIN, 0});
          owners.emplace_back(&l, true);
          fds.push_back({l.server, POLLIN, 0});
          owners.emplace_back(&l, false);
        }
      }
      // poke() normally ends the wait; the 200 ms limit bounds it in other cases.
      if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) return;
      if (fds[0].revents & POLLIN) {
        char drain[64];
        // Reads until the empty pipe returns an error; a byte left over would make the next poll()
        // return at once.
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
      }
      // While frozen, fds holds only the pipe, so fds[1] does not exist.
      if (frozenNow) continue;
      if (fds[1].revents & POLLIN) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c >= 0) {
          ++accepted;
          Link l;
          l.client = c;
          l.server = connectTo(host, targetPort);
          // The dead link is still added and goes on the next round; the client sees its
          // connection close.
          if (l.server < 0) kill(l);
          const int one = 1;
          ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          if (l.server >= 0) ::setsockopt(l.server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          links.push_back(std::move(l));
        }
      }
      for (size_t i = 0; i < owners.size(); ++i) {
        auto [link, isClient] = owners[i];
        // owners[i] belongs to fds[i + 2], after the pipe and the listener: the first link's
        // server end is owners[1] and fds[3]. The client end may have killed the link earlier in
        // this loop, hence the check for dead.
        if (link->dead || !(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        bool frozenAgain;
        {
          // Read again for each socket, since FreezeAfter on an earlier link or a call to freeze()
          // may have set it since the poll.
          const std::lock_guard lock(mutex);
          frozenAgain = frozen;
        }
        if (isClient) fromClient(*link, frozenAgain);
        else fromServer(*link, frozenAgain);
      }
    }
  }
};

TcpProxy::TcpProxy(const QString& host, int port) : m(std::make_unique<State>()) {
  m->host = host;
  m->targetPort = port;
  if (::pipe2(m->wake, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  m->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(m->listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
  addr.sin_port = 0;
  if (::bind(m->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m->listener, 64) != 0)
    throw std::runtime_error("the proxy cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(m->listener, reinterpret_cast<sockaddr*>(&addr), &len);
  m->port = ntohs(addr.sin_port);
  m->worker = std::thread([s = m.get()] { s->run(); });
}

TcpProxy::~TcpProxy() {
  // stop has to be set before the wake-up, or the worker could go back to waiting. Once it is
  // joined, its links can be closed from here.
  m->stop = true;
  m->poke();
  m->worker.join();
  for (Link& l : m->links) m->kill(l);
  ::close(m->listener);
  ::close(m->wake[0]);
  ::close(m->wake[1]);
}

int TcpProxy::port() const { return m->port; }

// Changes its own copy of the parameters. conninfo is emptied too, leaving host and port to name
// the proxy.
db::ConnectionParams TcpProxy::route(db::ConnectionParams params) const {
  params.host = QStringLiteral("127.0.0.1");
  params.port = m->port;
  params.conninfo.clear();
  return params;
}

void TcpProxy::pass() {
  {
    const std::lock_guard lock(m->mutex);
    m->frozen = false;
  }
  m->poke();
}

void TcpProxy::freeze() {
  {
    const std::lock_guard lock(m->mutex);
    m->frozen = true;
  }
  m->poke();
}

// A second call before a match replaces the pattern and the action of the first.
void TcpProxy::on(const QByteArray& pattern, Action action) {
  {
    const std::lock_guard lock(m->mutex);
    m->armed = std::make_pair(pattern, action);
  }
  m->triggered = false;
  m->poke();
}

bool TcpProxy::triggered() const { return m->triggered; }

int TcpProxy::accepted() const { return m->accepted; }

}  // namespace velorin::test
