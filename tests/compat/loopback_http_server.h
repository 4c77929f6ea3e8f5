// HTTP peers on the loopback network for one test: a server that answers every connection with
// the same raw bytes, and a port that refuses connections.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A complete HTTP/1.1 response: status line, Content-Length, Connection: close, then the body.
std::string HttpResponse(int status, const std::string& body);

// How a reply goes out: all at once, or as a slow server sends it, its head at once and then
// its body one byte at a time with a pause after each.
enum class ReplyPace { AllAtOnce, BodyByteByByte };

// Serves one connection at a time on its own thread until it is destroyed. Each connection's
// request head is read and recorded, then `reply` is sent as it is and the connection closed;
// without a reply the connection is closed unanswered.
class LoopbackHttpServer {
 public:
  // Port 0: an ephemeral port on 127.0.0.1. A fixed port is bound on an address of the loopback
  // network picked at random (127.x.y.z), since another suite on the machine may hold it on
  // 127.0.0.1 or ask for it at the same moment. A fixed port that cannot be bound leaves port() 0.
  explicit LoopbackHttpServer(std::optional<std::string> reply, uint16_t port = 0,
                              ReplyPace pace = ReplyPace::AllAtOnce);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  uint16_t port() const { return port_; }
  const std::string& Host() const { return host_; }  // the address, "127.x.y.z"
  std::string HostAndPort() const;                    // "<address>:<port>"
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  void Answer(int connection);

  std::optional<std::string> reply_;
  ReplyPace pace_;
  int listener_ = -1;
  std::string host_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 that is bound but not listening, so a connection to it is refused; held
// for the object's life so that nothing else takes it.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  uint16_t port() const { return port_; }
  std::string HostAndPort() const;

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
};
