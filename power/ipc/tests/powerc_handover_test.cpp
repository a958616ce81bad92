// Requests handed over with the exchange: released at once when the daemon
// can no longer read them, and otherwise kept (with the connection) until a
// daemon that answers late has read the record and replied.
#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "power/power_request.h"
#include "powerc_fixture.h"
#include "powerd/power_daemon.h"

namespace {

using kv::outside::PowerDaemon;
using kv::outside::PowerdFault;

// A request record with its payload, as the service hands them over.
struct Block {
  PowerRequest request;
  ScnRequest payload;
};

struct Released {
  void* request;
  bool lateReply;
};

std::mutex gLock;
std::vector<Released> gReleased;

void release(void* request, void* lateReply) {
  std::lock_guard<std::mutex> hold(gLock);
  gReleased.push_back({request, lateReply != nullptr});
  if (lateReply) free(static_cast<PowerReply*>(lateReply)->payload);
  free(lateReply);
  free(request);
}

std::vector<Released> released() {
  std::lock_guard<std::mutex> hold(gLock);
  return gReleased;
}

Block* newBlock(int32_t handle) {
  auto* b = static_cast<Block*>(malloc(sizeof(Block)));
  b->payload = ScnRequest{handle, 0, 2500, 0, 0, 0, 0};
  b->request = PowerRequest{POWER_REQ_SCN_ENABLE, &b->payload};
  return b;
}

class HandoverTest : public PowercTest {
 protected:
  void SetUp() override {
    PowercTest::SetUp();
    // Exchanges parked by earlier tests end with their daemons.
    settleParked();
    {
      std::lock_guard<std::mutex> hold(gLock);
      gReleased.clear();
    }
    std::string error;
    daemon_ = PowerDaemon::start(&error);
    ASSERT_TRUE(daemon_) << error;
    powerd_ipc_set_timeout_ms(200);
  }
  void TearDown() override {
    daemon_.reset();
    settleParked();
    PowercTest::TearDown();
  }
  // Sweeps until nothing is parked; false if something still is after 10 s.
  static bool settleParked() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      powerd_park_sweep();
      if (powerd_parked() == 0) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::unique_ptr<PowerDaemon> daemon_;
};

TEST_F(HandoverTest, ReleasedBeforeReturningWhenTheDaemonIsDone) {
  struct Case {
    const char* name;
    PowerdFault fault;
    int result;
  } cases[] = {
      {"answered", PowerdFault::kNone, 0},
      {"refused", PowerdFault::kRefuse, -1},
      {"closed early", PowerdFault::kCloseEarly, -1},
      {"command type 2", PowerdFault::kBadType, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    daemon_->setFault(c.fault);
    {
      std::lock_guard<std::mutex> hold(gLock);
      gReleased.clear();
    }
    Block* b = newBlock(3);
    void* reply = nullptr;
    EXPECT_EQ(powerd_msg_handover(&b->request, release, &reply), c.result);
    if (reply) {
      free(static_cast<PowerReply*>(reply)->payload);
      free(reply);
    }
    const std::vector<Released> got = released();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].request, &b->request);
    EXPECT_FALSE(got[0].lateReply);
    EXPECT_EQ(powerd_parked(), 0u);
  }
}

TEST_F(HandoverTest, KeptUntilADaemonAnsweringLateHasReadIt) {
  daemon_->setFault(PowerdFault::kStalled);
  Block* b = newBlock(7);
  void* reply = nullptr;
  EXPECT_EQ(powerd_msg_handover(&b->request, release, &reply), -1);
  EXPECT_EQ(reply, nullptr);
  EXPECT_TRUE(logged("timeout:10\n"));
  EXPECT_TRUE(released().empty());
  EXPECT_EQ(powerd_parked(), 1u);
  powerd_park_sweep();  // the daemon has not got to it
  EXPECT_TRUE(released().empty());

  daemon_->setFault(PowerdFault::kNone);
  ASSERT_TRUE(daemon_->waitForRequests(1, std::chrono::seconds(10)));
  const auto seen = daemon_->requests();
  EXPECT_EQ(seen[0].type, POWER_REQ_SCN_ENABLE);
  ScnRequest read;
  ASSERT_TRUE(seen[0].payloadAs(&read)) << seen[0].payload.size() << " payload bytes";
  EXPECT_EQ(read.handle, 7);
  EXPECT_EQ(read.timeout, 2500);

  // Its answer releases the record with the reply nobody waits for.
  ASSERT_TRUE(settleParked());
  const std::vector<Released> got = released();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].request, &b->request);
  EXPECT_TRUE(got[0].lateReply);
}

TEST_F(HandoverTest, KeptUntilTheDaemonHangsUp) {
  daemon_->setFault(PowerdFault::kSilent);
  Block* b = newBlock(9);
  void* reply = nullptr;
  EXPECT_EQ(powerd_msg_handover(&b->request, release, &reply), -1);
  EXPECT_EQ(powerd_parked(), 1u);
  EXPECT_TRUE(released().empty());
  daemon_.reset();  // closes the connection it held
  ASSERT_TRUE(settleParked());
  const std::vector<Released> got = released();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].request, &b->request);
  EXPECT_FALSE(got[0].lateReply);
}

TEST_F(HandoverTest, MissingArgumentsStillRelease) {
  Block* b = newBlock(1);
  EXPECT_EQ(powerd_msg_handover(&b->request, release, nullptr), -1);
  ASSERT_EQ(released().size(), 1u);
  void* reply = nullptr;
  EXPECT_EQ(powerd_msg_handover(nullptr, release, &reply), -1);
  EXPECT_EQ(released().size(), 1u);
  EXPECT_TRUE(daemon_->requests().empty());
}

}  // namespace
