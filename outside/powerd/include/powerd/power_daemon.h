// Stand-in for the vendor power daemon: serves "com.korvalen.powerhald" (local
// abstract stream socket) on its own thread in the calling process, as the
// real daemon runs inside the power service's process. It reads each request
// message, follows the request record's address, keeps the scenarios clients
// register and configure, answers queries, logs (tag "powerhald") what it would
// do to the hardware and replies with the address of a reply record it
// allocated with malloc. Faults can be chosen to exercise the client.
#pragma once

#include <stdint.h>
#include <string.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv::outside {

// One request as the daemon received it.
struct PowerdRequestSeen {
  std::vector<uint8_t> wire;     // the message bytes, header included
  int32_t type = -1;             // of the request record, -1 when none was read
  std::vector<uint8_t> payload;  // the payload record's bytes (size by type; empty for 9, 10)

  // The payload as a record of type T; false when its size is not T's.
  template <typename T>
  bool payloadAs(T* out) const {
    if (payload.size() != sizeof(T)) return false;
    memcpy(out, payload.data(), sizeof(T));
    return true;
  }
};

// How the daemon answers the next connections.
enum class PowerdFault {
  kNone,
  kRefuse,       // not listening: connects fail
  kStalled,      // listening but accepting nothing: connects wait in the backlog
                 // until it is full; the waiting ones are served once the
                 // fault changes (a late answer)
  kCloseEarly,   // reads the request, closes without a reply
  kSilent,       // reads the request, never answers (until the client gives up)
  kSplitHeader,  // a correct reply whose header comes in two writes, apart in time
  kBadType,      // reply header with command type 2
  kOversized,    // reply header announcing 70000 content bytes
  kUnknownItem,  // reply whose one item has type 3
};

struct PowerdScenario {
  int32_t handle = 0;
  int32_t pid = 0;
  int32_t uid = 0;
  std::map<int32_t, std::vector<int32_t>> config;  // cmd -> {param1..param4}
  bool enabled = false;
  int32_t timeoutMs = 0;
};

class PowerDaemon {
 public:
  // Starts serving; null (and *error) when the socket cannot be bound.
  static std::unique_ptr<PowerDaemon> start(std::string* error = nullptr);
  ~PowerDaemon();  // stops serving and frees what it still holds

  void setFault(PowerdFault fault);
  std::vector<PowerdRequestSeen> requests() const;
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();

  // Value answered to querySysInfo(cmd, ...); unknown commands answer -1.
  void setQueryAnswer(int32_t cmd, int32_t value);
  std::vector<PowerdScenario> scenarios() const;  // registered, by handle
  bool screenOn() const;

 private:
  struct State;
  PowerDaemon();
  std::unique_ptr<State> state_;
};

}  // namespace kv::outside
