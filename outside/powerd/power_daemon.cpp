// The daemon stand-in's server thread: accepts connections on the abstract
// name, reads one request per connection and answers it as the chosen fault
// mode says.
#include "powerd/power_daemon.h"

#include <android/log.h>
#include <cutils/sockets.h>
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "power/power_request.h"
#include "power/powerc.h"
#include "handoff.h"
#include "powerd_book.h"
#include "powerd_wire.h"
#include "kv/unique_fd.h"

namespace kv::outside {
namespace {

constexpr const char* kTag = "powerhald";
// How long a connection may take to deliver its request.
constexpr std::chrono::milliseconds kRequestWait{2000};
// The gap between the two writes of a split header.
constexpr std::chrono::milliseconds kSplitGap{30};
constexpr int64_t kOversizedLength = 70000;

UniqueFd listenSocket() {
  return UniqueFd(socket_local_server(POWERD_SOCKET_NAME, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM));
}

void freeReply(void* record) {
  if (!record) return;
  free(static_cast<PowerReply*>(record)->payload);
  free(record);
}

}  // namespace

struct PowerDaemon::State {
  PowerdBook book;
  UniqueFd wake;
  UniqueFd listener;                // server thread only, once running
  std::vector<UniqueFd> held;       // silent connections, server thread only
  std::atomic<bool> stop{false};
  std::atomic<PowerdFault> fault{PowerdFault::kNone};
  // A record that is the daemon's own: broken replies carry its address, so a
  // client that follows or frees an address it should have refused is caught.
  PowerReply decoy{-1, nullptr};

  std::mutex mutex;                 // guards the two counters below
  std::condition_variable applied;
  uint64_t wanted = 0;              // listener changes asked for
  uint64_t done = 0;                // and carried out
  std::thread thread;

  void run();
  void setListening();
  void serve(UniqueFd conn);
  void reply(int fd, const std::vector<uint8_t>& wire, void* address, PowerdFault mode);
  void poke() {
    uint64_t one = 1;
    ssize_t n = write(wake.get(), &one, sizeof one);
    (void)n;
  }
};

PowerDaemon::PowerDaemon() : state_(std::make_unique<State>()) {}

std::unique_ptr<PowerDaemon> PowerDaemon::start(std::string* error) {
  std::unique_ptr<PowerDaemon> daemon(new PowerDaemon());
  State& s = *daemon->state_;
  s.wake.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  s.listener = listenSocket();
  if (!s.wake.valid() || !s.listener.valid()) {
    if (error) *error = std::string("cannot serve " POWERD_SOCKET_NAME ": ") + strerror(errno);
    return nullptr;
  }
  s.thread = std::thread([&s] { s.run(); });
  __android_log_print(ANDROID_LOG_INFO, kTag, "serving %s", POWERD_SOCKET_NAME);
  return daemon;
}

PowerDaemon::~PowerDaemon() {
  state_->stop = true;
  state_->poke();
  if (state_->thread.joinable()) state_->thread.join();
}

void PowerDaemon::setFault(PowerdFault fault) {
  State& s = *state_;
  if (s.fault.exchange(fault) == fault) return;
  // Opening, closing or pausing the listener is the server thread's; wait
  // until it has, so the next connect sees the new mode.
  std::unique_lock<std::mutex> lock(s.mutex);
  const uint64_t ticket = ++s.wanted;
  s.poke();
  s.applied.wait(lock, [&] { return s.done >= ticket; });
}

std::vector<PowerdRequestSeen> PowerDaemon::requests() const { return state_->book.requests(); }
bool PowerDaemon::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  return state_->book.waitForRequests(count, timeout);
}
void PowerDaemon::clearRequests() { state_->book.clearRequests(); }
void PowerDaemon::setQueryAnswer(int32_t cmd, int32_t value) { state_->book.setQueryAnswer(cmd, value); }
std::vector<PowerdScenario> PowerDaemon::scenarios() const { return state_->book.scenarios(); }
bool PowerDaemon::screenOn() const { return state_->book.screenOn(); }

void PowerDaemon::State::setListening() {
  const bool refuse = fault.load() == PowerdFault::kRefuse;
  if (refuse && listener.valid()) {
    listener.reset();
    __android_log_print(ANDROID_LOG_INFO, kTag, "not listening");
  } else if (!refuse && !listener.valid()) {
    listener = listenSocket();
    if (!listener.valid())
      __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot serve %s again: %s", POWERD_SOCKET_NAME,
                          strerror(errno));
  }
  std::lock_guard<std::mutex> lock(mutex);
  done = wanted;
  applied.notify_all();
}

void PowerDaemon::State::run() {
  std::vector<pollfd> fds;
  while (!stop) {
    fds.clear();
    fds.push_back({wake.get(), POLLIN, 0});
    // -1 while refusing or stalled: ignored by poll.
    const bool accepting = fault.load() != PowerdFault::kStalled;
    fds.push_back({accepting ? listener.get() : -1, POLLIN, 0});
    for (const UniqueFd& h : held) fds.push_back({h.get(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      __android_log_print(ANDROID_LOG_ERROR, kTag, "poll: %s", strerror(errno));
      break;
    }
    if (fds[0].revents) {
      uint64_t count;
      ssize_t n = read(wake.get(), &count, sizeof count);
      (void)n;
      if (stop) break;
      setListening();
      continue;  // the listener entry of this poll may belong to the old mode
    }
    // A silent connection ends when its client gives up.
    for (size_t i = fds.size(); i-- > 2;) {
      if (!fds[i].revents) continue;
      uint8_t scrap[64];
      ssize_t n = recv(fds[i].fd, scrap, sizeof scrap, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) held.erase(held.begin() + (i - 2));
    }
    if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
      UniqueFd conn(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (conn.valid()) serve(std::move(conn));
    }
  }
}

void PowerDaemon::State::serve(UniqueFd conn) {
  std::vector<uint8_t> wire;
  if (!powerd_wire::readMessage(conn.get(), &wire, kRequestWait)) {
    __android_log_print(ANDROID_LOG_WARN, kTag, "no whole request on the connection");
    return;
  }
  void* address = powerd_wire::commandType(wire) == powerd_wire::kCommandType
                      ? powerd_wire::firstAddress(wire)
                      : nullptr;
  handoffAcquire(address);
  const PowerdFault mode = fault.load();
  switch (mode) {
    case PowerdFault::kCloseEarly:
      book.record(wire, address);
      handoffRelease(address);
      return;
    case PowerdFault::kSilent:
      book.record(wire, address);
      handoffRelease(address);
      held.push_back(std::move(conn));
      return;
    default:
      reply(conn.get(), wire, address, mode);
  }
}

void PowerDaemon::State::reply(int fd, const std::vector<uint8_t>& wire, void* address, PowerdFault mode) {
  using namespace powerd_wire;
  std::vector<uint8_t> out;
  void* record = nullptr;
  switch (mode) {
    case PowerdFault::kBadType:
      book.record(wire, address);
      out = message(2, kItemMemory, &decoy);
      break;
    case PowerdFault::kOversized:
      book.record(wire, address);
      out = message(kCommandType, kItemMemory, &decoy, kOversizedLength);
      break;
    case PowerdFault::kUnknownItem:
      book.record(wire, address);
      out = message(kCommandType, 3, &decoy);
      break;
    default:
      record = book.handle(wire, address);
      out = record ? message(kCommandType, kItemMemory, record) : message(kCommandType, 0, nullptr);
  }
  // The request record is read; the reply record is the client's next.
  handoffRelease(address);
  if (record) handoffRelease(record);
  bool sent;
  if (mode == PowerdFault::kSplitHeader) {
    const size_t first = 3;
    sent = writeAll(fd, out.data(), first);
    std::this_thread::sleep_for(kSplitGap);
    sent = sent && writeAll(fd, out.data() + first, out.size() - first);
  } else {
    sent = writeAll(fd, out.data(), out.size());
  }
  if (!sent) {
    // Nobody took the record: it is still the daemon's to free.
    __android_log_print(ANDROID_LOG_WARN, kTag, "reply not delivered: %s", strerror(errno));
    freeReply(record);
  }
}

}  // namespace kv::outside
