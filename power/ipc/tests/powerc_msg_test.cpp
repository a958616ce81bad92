// power_msg against the daemon stand-in: the request as the daemon sees it,
// the reply record handed back (and freed by the caller, so a leak check
// catches a lost one), each broken answer refused, and callers on several
// threads at once.
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "power/power_request.h"
#include "powerc_fixture.h"
#include "powerd/power_daemon.h"

namespace {

using kv::outside::PowerDaemon;
using kv::outside::PowerdFault;
using Bytes = std::vector<uint8_t>;

class MsgTest : public PowercTest {
 protected:
  void SetUp() override {
    PowercTest::SetUp();
    std::string error;
    daemon_ = PowerDaemon::start(&error);
    ASSERT_TRUE(daemon_) << error;
  }
  void TearDown() override {
    daemon_.reset();
    PowercTest::TearDown();
  }
  std::unique_ptr<PowerDaemon> daemon_;
};

// Sends one request; the reply record is freed here, its payload copied out.
struct Sent {
  int result = -1;
  int32_t replyType = -1;
  Bytes payload;
};

template <typename Payload>
Sent send(int32_t type, Payload payload, size_t payloadSize = 0) {
  PowerRequest request{type, &payload};
  void* reply = nullptr;
  Sent s;
  s.result = power_msg(&request, &reply);
  // On failure power_msg must leave the reply pointer untouched, here still null, so there is
  // nothing to free.
  if (s.result != 0) {
    EXPECT_EQ(reply, nullptr);
    return s;
  }
  auto* record = static_cast<PowerReply*>(reply);
  s.replyType = record->type;
  if (record->payload && payloadSize) {
    auto* p = static_cast<uint8_t*>(record->payload);
    s.payload.assign(p, p + payloadSize);
  }
  // Both the payload block and the record are heap blocks owned by the caller once power_msg
  // returns 0.
  free(record->payload);
  free(record);
  return s;
}

TEST_F(MsgTest, DaemonSeesTheRequestRecordAndItsPayload) {
  PowerHintRequest hint{8, 0x0FFFFFFF};
  PowerRequest request{POWER_REQ_HINT, &hint};
  void* reply = nullptr;
  ASSERT_EQ(power_msg(&request, &reply), 0);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(static_cast<PowerReply*>(reply)->type, POWER_REQ_HINT);
  // A hint reply carries no payload, so freeing the reply record alone releases everything
  // power_msg allocated.
  EXPECT_EQ(static_cast<PowerReply*>(reply)->payload, nullptr);
  free(reply);

  auto seen = daemon_->requests();
  ASSERT_EQ(seen.size(), 1u);
  // The daemon receives the marshalled command: an eight-byte header whose second four bytes give
  // a content length of 12, then one item of type 1 and length 8 whose value is the request
  // record's own address, in this process's byte order.
  Bytes wire{0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8};
  // Only the record's address crosses the socket, so the daemon has to read the record, and
  // through it the hint, from this process's memory; the payload check below shows it did.
  const void* address = &request;
  const auto* a = reinterpret_cast<const uint8_t*>(&address);
  appendBytes(wire, a, sizeof address);
  EXPECT_EQ(seen[0].wire, wire);
  EXPECT_EQ(seen[0].type, POWER_REQ_HINT);
  const auto* h = reinterpret_cast<const uint8_t*>(&hint);
  EXPECT_EQ(seen[0].payload, Bytes(h, h + sizeof hint));
}

TEST_F(MsgTest, RepliesCarryTheDaemonsAnswers) {
  daemon_->setQueryAnswer(19, 42);
  Sent known = send(POWER_REQ_QUERY, PowerQuery{19, 1, -1}, sizeof(PowerQuery));
  ASSERT_EQ(known.result, 0);
  EXPECT_EQ(known.replyType, POWER_REQ_QUERY);
  ASSERT_EQ(known.payload.size(), sizeof(PowerQuery));
  PowerQuery q;
  memcpy(&q, known.payload.data(), sizeof q);
  EXPECT_EQ(q.value, 42);

  Sent unknown = send(POWER_REQ_QUERY, PowerQuery{7, 0, -1}, sizeof(PowerQuery));
  ASSERT_EQ(unknown.result, 0);
  memcpy(&q, unknown.payload.data(), sizeof q);
  EXPECT_EQ(q.value, -1);

  // Each test starts a fresh daemon, so its scenario handles count up from 1: the first
  // registration gets 1, the second 2.
  for (int32_t want : {1, 2}) {
    Sent reg = send(POWER_REQ_SCN_REG, ScnRequest{-1, 0, 0, 100, 1000, 0, 0}, sizeof(int32_t));
    ASSERT_EQ(reg.result, 0);
    int32_t handle;
    memcpy(&handle, reg.payload.data(), sizeof handle);
    EXPECT_EQ(handle, want);
  }
  // A screen-off request with an all-zero payload still succeeds and flips the daemon's screen
  // state.
  EXPECT_EQ(send(POWER_REQ_SCREEN_OFF, ScnRequest{}).result, 0);
  EXPECT_FALSE(daemon_->screenOn());
}

TEST_F(MsgTest, BrokenAnswersAreFailuresAndLeaveTheReplyAlone) {
  // A 200 ms deadline lets the silent and closed-early cases end quickly; the fixture's TearDown
  // sets it back to 0.
  powerd_ipc_set_timeout_ms(200);
  struct Case {
    PowerdFault fault;
    const char* name;
    std::vector<const char*> lines;
  } cases[] = {
      {PowerdFault::kRefuse, "refused", {"Connect to com.korvalen.powerhald failed.\n"}},
      {PowerdFault::kCloseEarly, "closed early", {"timeout:10\n"}},
      {PowerdFault::kSilent, "silent", {"timeout:10\n"}},
      {PowerdFault::kBadType, "command type 2", {"Unhandled Command Type 2 at cmd_unmarshall\n"}},
      {PowerdFault::kOversized, "70000 bytes",
       {"powerd_ipc_recvcmd vLenParam > PS_IPC_COM_CONTENT_MAX_LEN\n", "timeout:10\n"}},
      {PowerdFault::kUnknownItem, "item type 3", {"vCfgType:3 not found\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    daemon_->setFault(c.fault);
    log_.clear();
    PowerHintRequest hint{8, 0};
    PowerRequest request{POWER_REQ_HINT, &hint};
    // The reply pointer starts at a non-null value that power_msg never allocates, so any write to
    // it on failure shows up.
    void* const untouched = &hint;
    void* reply = untouched;
    EXPECT_EQ(power_msg(&request, &reply), -1);
    EXPECT_EQ(reply, untouched);
    for (const char* line : c.lines) EXPECT_TRUE(logged(line)) << line;
  }
}

// A daemon that stops accepting: its listen backlog fills, and every later
// call would wait in connect. Each call still ends with -1 at its deadline.
TEST_F(MsgTest, CallsBeyondAFullBacklogEndAtTheDeadline) {
  powerd_ipc_set_timeout_ms(200);
  daemon_->setFault(PowerdFault::kStalled);
  constexpr int kCalls = 8;  // the backlog holds 4, the kernel lets one more wait
  // The records outlive the daemon: it reads those left in its backlog once
  // it serves again.
  PowerHintRequest hints[kCalls];
  PowerRequest requests[kCalls];
  std::vector<int> results;
  std::mutex lock;
  std::condition_variable ended;
  bool finished = false;
  // The calls run on their own thread so this thread can bound the whole run with wait_for instead
  // of hanging the test if one call never returns.
  std::thread caller([&] {
    for (int i = 0; i < kCalls; ++i) {
      hints[i] = {8, i};
      requests[i] = {POWER_REQ_HINT, &hints[i]};
      void* reply = nullptr;
      const int result = power_msg(&requests[i], &reply);
      std::lock_guard<std::mutex> hold(lock);
      results.push_back(result);
    }
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
    ended.notify_all();
  });
  bool returned;
  {
    std::unique_lock<std::mutex> hold(lock);
    // wait_for returns false if the 30 s pass without the caller setting finished.
    returned = ended.wait_for(hold, std::chrono::seconds(30), [&] { return finished; });
  }
  // Serving again lets a call still blocked in connect through, so the
  // caller ends either way.
  daemon_->setFault(PowerdFault::kNone);
  // Joining only after the daemon serves again lets a call still blocked in connect finish, so
  // join cannot hang.
  caller.join();
  // The daemon is stopped while hints and requests are still on this stack, so it cannot read
  // those records after they go away.
  daemon_.reset();
  EXPECT_TRUE(returned) << "a call stayed blocked with the backlog full";
  // All eight calls must fail, whether they ended in connect or after connecting and waiting for
  // an answer.
  EXPECT_EQ(results, std::vector<int>(kCalls, -1));
  EXPECT_TRUE(logged("Connect to com.korvalen.powerhald failed.\n"));
}

TEST_F(MsgTest, ReplyWithItsHeaderInTwoWritesIsCompleted) {
  daemon_->setFault(PowerdFault::kSplitHeader);
  Sent s = send(POWER_REQ_SCN_REG, ScnRequest{-1, 0, 0, 1, 2, 0, 0}, sizeof(int32_t));
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.replyType, POWER_REQ_SCN_REG);
  EXPECT_EQ(s.payload.size(), sizeof(int32_t));
}

TEST_F(MsgTest, MissingArgumentsSendNothing) {
  // Either null argument makes power_msg return -1 before it connects, so the daemon records no
  // request.
  PowerRequest request{POWER_REQ_SCREEN_ON, nullptr};
  void* reply = nullptr;
  EXPECT_EQ(power_msg(nullptr, &reply), -1);
  EXPECT_EQ(power_msg(&request, nullptr), -1);
  EXPECT_TRUE(daemon_->requests().empty());
}

TEST_F(MsgTest, NoDaemonIsAConnectFailure) {
  // With the daemon gone, nothing serves the name and the call fails at connect.
  daemon_.reset();
  PowerRequest request{POWER_REQ_SCREEN_ON, nullptr};
  void* reply = nullptr;
  EXPECT_EQ(power_msg(&request, &reply), -1);
  EXPECT_EQ(reply, nullptr);
  EXPECT_TRUE(logged("Connect to com.korvalen.powerhald failed.\n"));
}

TEST_F(MsgTest, ConcurrentCallersEachGetTheirOwnReply) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::vector<int32_t>> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Four threads make 25 registrations each, 100 calls in all, against one daemon at the same
    // time.
    threads.emplace_back([t, &handles] {
      for (int i = 0; i < kEach; ++i) {
        // The pid field tells the daemon's record which caller this was.
        Sent s = send(POWER_REQ_SCN_REG, ScnRequest{-1, 0, 0, t, i, 0, 0}, sizeof(int32_t));
        // A failed call is skipped rather than asserted, so the size check after the join reports
        // it.
        if (s.result != 0 || s.payload.size() != sizeof(int32_t)) continue;
        int32_t h;
        memcpy(&h, s.payload.data(), sizeof h);
        handles[t].push_back(h);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<int32_t> all;
  for (const auto& list : handles) {
    EXPECT_EQ(list.size(), static_cast<size_t>(kEach));
    all.insert(list.begin(), list.end());
  }
  // 100 distinct handles means no reply was delivered to two callers.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  // Each handle was registered for the caller that received it.
  auto scenarios = daemon_->scenarios();
  ASSERT_EQ(scenarios.size(), static_cast<size_t>(kThreads * kEach));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(handles[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) {
      // This assumes handles are numbered from 1 in registration order, as the earlier test shows,
      // so handle minus one indexes the daemon's scenario list.
      const auto& s = scenarios[static_cast<size_t>(handles[t][i] - 1)];
      EXPECT_EQ(s.pid, t);
      EXPECT_EQ(s.uid, i);
    }
  }
}

}  // namespace
