// Cost of one power_msg exchange with the in-process daemon stand-in, against
// the floor measured in the same run: a bare connect, send of a 20-byte
// request, receive of a 20-byte reply and close over the same kind of socket
// (abstract stream) with an in-process echo server thread. Best of several
// rounds.
//
//   power_msg_bench [exchanges per round] [rounds]
#include <cutils/sockets.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "power/power_request.h"
#include "power/powerc.h"
#include "powerd/power_daemon.h"
#include "sim/handset.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kEchoName = "com.korvalen.powerbench";
constexpr size_t kMessage = 20;

bool readFull(int fd, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = recv(fd, buf + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Answers every connection's 20 bytes with 20 bytes and hangs up.
class EchoServer {
 public:
  EchoServer() : fd_(socket_local_server(kEchoName, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM)) {
    if (fd_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~EchoServer() {
    stop_ = true;
    // Wakes the accept; the connection ends at once, unanswered.
    int fd = socket_local_client(kEchoName, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM);
    if (fd >= 0) close(fd);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  void run() {
    while (!stop_) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      uint8_t buf[kMessage];
      if (readFull(c, buf, sizeof buf)) send(c, buf, sizeof buf, MSG_NOSIGNAL);
      close(c);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool bareExchange(const uint8_t* request) {
  int fd = socket_local_client(kEchoName, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM);
  if (fd < 0) return false;
  uint8_t reply[kMessage];
  bool ok = send(fd, request, kMessage, MSG_NOSIGNAL) == static_cast<ssize_t>(kMessage) &&
            readFull(fd, reply, sizeof reply);
  close(fd);
  return ok;
}

bool powerExchange() {
  PowerHintRequest hint{8, 0x0FFFFFFF};
  PowerRequest request{POWER_REQ_HINT, &hint};
  void* reply = nullptr;
  if (power_msg(&request, &reply) != 0) return false;
  free(static_cast<PowerReply*>(reply)->payload);
  free(reply);
  return true;
}

template <typename F>
double nsPerExchange(int n, F&& one) {
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (!one()) {
      std::fprintf(stderr, "exchange %d failed\n", i);
      std::exit(1);
    }
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string error;
  auto handset = kv::sim::Handset::createBare(&error);
  if (!handset) {
    std::fprintf(stderr, "handset: %s\n", error.c_str());
    return 1;
  }
  auto daemon = kv::outside::PowerDaemon::start(&error);
  EchoServer echo;
  if (!daemon || !echo.ok()) {
    std::fprintf(stderr, "servers: %s\n", error.c_str());
    return 1;
  }
  uint8_t request[kMessage] = {0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8};

  double bestMsg = 1e300, bestBare = 1e300;
  for (int r = 0; r < rounds; ++r) {
    // Alternating keeps both measured under the same machine load.
    double bare = nsPerExchange(n, [&] { return bareExchange(request); });
    double msg = nsPerExchange(n, powerExchange);
    daemon->clearRequests();
    if (bare < bestBare) bestBare = bare;
    if (msg < bestMsg) bestMsg = msg;
  }
  std::printf("exchanges per round: %d, rounds: %d (best round)\n", n, rounds);
  std::printf("power_msg with the daemon stand-in: %8.0f ns/exchange\n", bestMsg);
  std::printf("bare connect/send/recv/close:       %8.0f ns/exchange\n", bestBare);
  std::printf("ratio: %.2f\n", bestMsg / bestBare);
  return 0;
}
