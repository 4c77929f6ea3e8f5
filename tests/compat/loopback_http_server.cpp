#include "tests/compat/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace {

// This poll timeout bounds how long Serve takes to notice stop_ while no connection is being
// answered.
constexpr int kAcceptPollMs = 20;
constexpr int kRequestWaitMs = 5000;
// The cap stops the read loop when a client never sends the blank line that ends a head.
constexpr size_t kMaxRequestHead = 64 * 1024;
// Long enough that the client has taken each byte of a slow body before the next one comes.
constexpr auto kSlowBytePause = std::chrono::milliseconds(20);
// Addresses tried for a fixed port before giving up: one is taken only by a rare coincidence.
constexpr int kFixedPortAddresses = 8;

// Sends bytes [from, to) of `data`; false when the connection fails.
bool SendAll(int connection, const std::string& data, size_t from, size_t to) {
  while (from < to) {
    // MSG_NOSIGNAL makes a peer that has closed give an error instead of a SIGPIPE that would end
    // the test process.
    const ssize_t n = send(connection, data.data() + from, to - from, MSG_NOSIGNAL);
    // A return of 0 is also treated as failure, since looping on it would never finish.
    if (n <= 0) return false;
    from += size_t(n);
  }
  return true;
}

// A TCP socket bound to address:port (`address` in host order); -1 when that fails. Stores the
// bound port.
int BindLoopback(uint32_t address, uint16_t port, uint16_t* boundPort) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const int on = 1;
  // SO_REUSEADDR lets a fixed port be bound again soon after an earlier server on it closed.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(address);
  bound.sin_port = htons(port);
  socklen_t length = sizeof bound;
  // getsockname reads back the port the kernel chose when port is 0.
  if (bind(s, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    close(s);
    return -1;
  }
  *boundPort = ntohs(bound.sin_port);
  return s;
}

std::string DottedAddress(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
         std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace

std::string HttpResponse(int status, const std::string& body) {
  // Content-Length and "Connection: close" let the client find the body's end; the reason phrase
  // is "Status" for every code.
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

LoopbackHttpServer::LoopbackHttpServer(std::optional<std::string> reply, uint16_t port,
                                       ReplyPace pace)
    : reply_(std::move(reply)), pace_(pace) {
  std::random_device random;
  std::uniform_int_distribution<uint32_t> hostPart(2, 0xFFFFFE);  // not 127.0.0.1
  // Port 0 gets one try on 127.0.0.1. A fixed port tries up to kFixedPortAddresses random
  // addresses, since that port may already be taken on one of them.
  const int addresses = port == 0 ? 1 : kFixedPortAddresses;
  for (int i = 0; i < addresses && listener_ < 0; ++i) {
    const uint32_t address = port == 0 ? INADDR_LOOPBACK : 127u << 24 | hostPart(random);
    host_ = DottedAddress(address);
    listener_ = BindLoopback(address, port, &port_);
    // A listen failure counts like a bind failure: the socket is closed and the next address is
    // tried.
    if (listener_ >= 0 && listen(listener_, 8) != 0) {
      close(listener_);
      listener_ = -1;
    }
  }
  // On failure port_ is 0 and no thread starts; the destructor then finds no joinable thread and
  // no listener.
  if (listener_ < 0) {
    port_ = 0;
    return;
  }
  // The thread starts only after listener_ holds its final value, because Serve reads it.
  thread_ = std::thread(&LoopbackHttpServer::Serve, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Serve checks stop_ once per loop, so a join waits for any Answer in progress and then for at
  // most one poll.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackHttpServer::HostAndPort() const {
  return host_ + ":" + std::to_string(port_);
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Serve() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    // A timeout and an error both just go back to checking stop_.
    if (poll(&waiting, 1, kAcceptPollMs) <= 0) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Connections are answered one at a time: each is closed before the next accept.
    Answer(connection);
    close(connection);
  }
}

void LoopbackHttpServer::Answer(int connection) {
  // A client that stops reading must not keep the server (and the test's end) waiting.
  const timeval sendTimeout{5, 0};
  setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);

  std::string head;
  char buffer[4096];
  // The loop ends at the blank line, at the size cap, after kRequestWaitMs without data, or on
  // close or error. Whatever was read is recorded, including a partial head or body bytes that
  // came in the same recv.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    pollfd readable{connection, POLLIN, 0};
    if (poll(&readable, 1, kRequestWaitMs) <= 0) break;
    const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, size_t(n));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(head);
  }
  // With no reply, the connection is closed after its request is recorded, without a response.
  if (!reply_) return;
  const size_t headEnd = reply_->find("\r\n\r\n");
  // A reply that has no blank line is sent whole even when the pace is slow.
  if (pace_ == ReplyPace::AllAtOnce || headEnd == std::string::npos) {
    if (!SendAll(connection, *reply_, 0, reply_->size())) return;
  } else {
    const int on = 1;
    // TCP_NODELAY makes each single body byte leave at once instead of being held back to join the
    // next.
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // headEnd + 4 includes the "\r\n\r\n" itself, so the whole head goes out in one piece.
    if (!SendAll(connection, *reply_, 0, headEnd + 4)) return;
    for (size_t at = headEnd + 4; at < reply_->size(); ++at) {
      std::this_thread::sleep_for(kSlowBytePause);
      if (!SendAll(connection, *reply_, at, at + 1)) return;
    }
  }
  // Shutting down the write side tells the client the reply is complete; Serve then closes the
  // connection.
  shutdown(connection, SHUT_WR);
}

// Port 0 lets the kernel choose; the socket is bound but never listens, and socket_ is -1 if the
// bind fails.
RefusingPort::RefusingPort() { socket_ = BindLoopback(INADDR_LOOPBACK, 0, &port_); }

RefusingPort::~RefusingPort() {
  if (socket_ >= 0) close(socket_);
}

// The host is fixed because the socket is always bound to INADDR_LOOPBACK.
std::string RefusingPort::HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
