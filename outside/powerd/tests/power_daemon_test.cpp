// The daemon stand-in spoken to with hand-made messages: what it records,
// keeps and answers, and the shape of each fault it can put on.
#include <cutils/sockets.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "handoff.h"
#include "power/power_request.h"
#include "power/powerc.h"
#include "powerd/power_daemon.h"
#include "sim/handset.h"

namespace {

using kv::outside::PowerDaemon;
using kv::outside::PowerdFault;
using Bytes = std::vector<uint8_t>;

// Builds a request: the 8-byte header {reserved 0, command type 1, content length 12}, then one
// MEMORY item head {type 1, length 8}, then the record's address bytes in native order from offset
// 12.
Bytes requestFor(const void* record) {
  Bytes b{0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8};
  b.resize(b.size() + sizeof record);
  memcpy(b.data() + 12, &record, sizeof record);
  return b;
}

// Sends the bytes on a new connection and reads until the daemon hangs up;
// empty when the connection fails.
Bytes exchange(const Bytes& request) {
  // MSG_NOSIGNAL makes a send to a daemon that has already closed return an error instead of
  // raising SIGPIPE.
  int fd = socket_local_client(POWERD_SOCKET_NAME, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM);
  if (fd < 0) return {};
  EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  Bytes out;
  uint8_t buf[256];
  ssize_t n;
  // The loop ends only when recv returns 0 (the daemon hung up) or an error, so a daemon that
  // never closes blocks here. The silent-fault test uses its own socket for that reason.
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    memcpy(out.data() + at, buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

// Only a 20-byte reply (8 header + 4 item head + 8 address) yields a record. Its address is read
// from offset 12 and used as a pointer in this process; any other size gives null.
PowerReply* replyRecord(const Bytes& reply) {
  if (reply.size() != 20) return nullptr;
  PowerReply* record;
  memcpy(&record, reply.data() + 12, sizeof record);
  return record;
}

class DaemonTest : public ::testing::Test {
 protected:
  // The handset is created before the daemon. A failure of either stops the test with the error
  // text it returned.
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    daemon_ = PowerDaemon::start(&error);
    ASSERT_TRUE(daemon_) << error;
  }
  // The daemon is stopped here while handset_ still exists.
  void TearDown() override { daemon_.reset(); }

  // One request with a well-formed reply; the reply payload is copied out
  // and the records freed.
  template <typename Payload>
  Bytes call(int32_t type, Payload payload, size_t replyPayloadSize = 0) {
    // The payload is this call's by-value copy, so the request points into this frame.
    // handoffRelease runs before the address is sent, matching handoffAcquire on the reply record
    // once it arrives.
    PowerRequest request{type, &payload};
    kv::outside::handoffRelease(&request);
    Bytes reply = exchange(requestFor(&request));
    PowerReply* record = replyRecord(reply);
    EXPECT_NE(record, nullptr);
    if (!record) return {};
    kv::outside::handoffAcquire(record);
    // A well-formed reply echoes the request's framing: command type 1, content 12, one MEMORY
    // item of length 8.
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 12), (Bytes{0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8}));
    EXPECT_EQ(record->type, type);
    Bytes out;
    // A non-zero replyPayloadSize requires a payload and copies that many bytes of it; zero
    // requires a null payload.
    if (replyPayloadSize) {
      EXPECT_NE(record->payload, nullptr);
      if (record->payload) {
        auto* p = static_cast<uint8_t*>(record->payload);
        out.assign(p, p + replyPayloadSize);
      }
    } else {
      EXPECT_EQ(record->payload, nullptr);
    }
    // The test owns both the reply record and its payload and releases them with free.
    free(record->payload);
    free(record);
    return out;
  }
  // Registration sends handle -1 and the caller's pid and uid. The reply payload is one int32
  // handle; -1 is returned when the reply lacks it.
  int32_t reg(int32_t pid, int32_t uid) {
    Bytes b = call(POWER_REQ_SCN_REG, ScnRequest{-1, 0, 0, pid, uid, 0, 0}, sizeof(int32_t));
    int32_t h = -1;
    if (b.size() == sizeof h) memcpy(&h, b.data(), sizeof h);
    return h;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<PowerDaemon> daemon_;
};

TEST_F(DaemonTest, ScenariosLiveFromRegisterToUnregister) {
  EXPECT_EQ(reg(100, 1000), 1);
  EXPECT_EQ(reg(200, 2000), 2);
  // ULTRA_CFG entries land in the same config map as CONFIG, keyed by the second field (7 and 100
  // here), each with the last four fields as values.
  call(POWER_REQ_SCN_CONFIG, ScnRequest{1, 7, 0, 1, 2, 3, 4});
  call(POWER_REQ_SCN_ULTRA_CFG, ScnRequest{1, 100, 0, 5, 6, 7, 8});
  call(POWER_REQ_SCN_CONFIG, ScnRequest{9, 7, 0, 1, 2, 3, 4});  // unknown handle: ignored
  // The third field becomes timeoutMs.
  call(POWER_REQ_SCN_ENABLE, ScnRequest{1, 0, 500, 0, 0, 0, 0});
  auto s = daemon_->scenarios();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].handle, 1);
  EXPECT_EQ(s[0].pid, 100);
  EXPECT_EQ(s[0].uid, 1000);
  EXPECT_EQ(s[0].config, (std::map<int32_t, std::vector<int32_t>>{{7, {1, 2, 3, 4}}, {100, {5, 6, 7, 8}}}));
  EXPECT_TRUE(s[0].enabled);
  EXPECT_EQ(s[0].timeoutMs, 500);
  EXPECT_FALSE(s[1].enabled);

  call(POWER_REQ_SCN_DISABLE, ScnRequest{1, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(daemon_->scenarios()[0].enabled);
  call(POWER_REQ_SCN_UNREG, ScnRequest{1, 0, 0, 0, 0, 0, 0});
  s = daemon_->scenarios();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].handle, 2);
  EXPECT_EQ(reg(300, 3000), 3);  // handles are not reused
}

// cmd 5 has a preset answer of 77. cmd 6 has none and is answered with -1; cmd and param are
// echoed either way.
TEST_F(DaemonTest, QueriesScreenAndPayloadCopies) {
  daemon_->setQueryAnswer(5, 77);
  struct Case {
    int32_t cmd, value;
  } queries[] = {{5, 77}, {6, -1}};
  for (const auto& q : queries) {
    Bytes b = call(POWER_REQ_QUERY, PowerQuery{q.cmd, 3, -1}, sizeof(PowerQuery));
    PowerQuery answer{};
    ASSERT_EQ(b.size(), sizeof answer);
    memcpy(&answer, b.data(), sizeof answer);
    EXPECT_EQ(answer.cmd, q.cmd);
    EXPECT_EQ(answer.param, 3);
    EXPECT_EQ(answer.value, q.value);
  }
  EXPECT_TRUE(daemon_->screenOn());
  call(POWER_REQ_SCREEN_OFF, ScnRequest{});
  EXPECT_FALSE(daemon_->screenOn());
  call(POWER_REQ_SCREEN_ON, ScnRequest{});
  EXPECT_TRUE(daemon_->screenOn());

  PowerAppState app{};
  strcpy(app.packName, "com.example");
  app.pid = 42;
  // The record list is cleared so that only the three requests below count. waitForRequests allows
  // up to 5 s for them to be recorded.
  daemon_->clearRequests();
  call(POWER_REQ_APP_STATE, app);
  call(POWER_REQ_SCREEN_OFF, ScnRequest{1, 2, 3, 4, 5, 6, 7});
  call(POWER_REQ_CUS_HINT, PowerHintRequest{3, 9});
  ASSERT_TRUE(daemon_->waitForRequests(3, std::chrono::seconds(5)));
  auto seen = daemon_->requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].type, POWER_REQ_APP_STATE);
  ASSERT_EQ(seen[0].payload.size(), sizeof app);
  EXPECT_EQ(memcmp(seen[0].payload.data(), &app, sizeof app), 0);
  // SCREEN_OFF is recorded with an empty payload even though this request carries a ScnRequest.
  EXPECT_TRUE(seen[1].payload.empty());
  EXPECT_EQ(seen[2].payload.size(), sizeof(PowerHintRequest));
}

TEST_F(DaemonTest, MessageWithoutARecordGetsAnEmptyReply) {
  Bytes bare{0, 0, 0, 1, 0, 0, 0, 0};
  // A header with no item is answered with the same 8 bytes and recorded with type -1 alongside
  // its raw bytes.
  EXPECT_EQ(exchange(bare), bare);
  auto seen = daemon_->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wire, bare);
  EXPECT_EQ(seen[0].type, -1);
}

// Expected replies per fault: kRefuse records nothing and sends nothing. kCloseEarly records the
// request but sends nothing. kBadType answers with command type 2. kOversized announces 0x00011170
// = 70000 bytes, above kMaxContent 65535, while sending 20. kUnknownItem uses item type 3.
TEST_F(DaemonTest, FaultsShapeTheReply) {
  PowerHintRequest hint{8, 0};
  PowerRequest request{POWER_REQ_HINT, &hint};
  struct Case {
    PowerdFault fault;
    size_t size;        // of the reply
    Bytes header;       // its first bytes
  } cases[] = {
      {PowerdFault::kRefuse, 0, {}},
      {PowerdFault::kCloseEarly, 0, {}},
      {PowerdFault::kBadType, 20, {0, 0, 0, 2, 0, 0, 0, 12, 0, 1, 0, 8}},
      {PowerdFault::kOversized, 20, {0, 0, 0, 1, 0, 1, 0x11, 0x70, 0, 1, 0, 8}},
      {PowerdFault::kUnknownItem, 20, {0, 0, 0, 1, 0, 0, 0, 12, 0, 3, 0, 8}},
  };
  // recorded counts every fault except kRefuse, so the daemon's list must grow by exactly one for
  // each of the other cases.
  size_t recorded = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    daemon_->setFault(c.fault);
    Bytes reply = exchange(requestFor(&request));
    EXPECT_EQ(reply.size(), c.size);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(c.header.size())), c.header);
    if (c.fault != PowerdFault::kRefuse) recorded++;
    EXPECT_EQ(daemon_->requests().size(), recorded);
  }
  // kSplitHeader still produces a reply that call accepts as well-formed. Both calls here add a
  // record.
  daemon_->setFault(PowerdFault::kSplitHeader);
  call(POWER_REQ_HINT, hint);
  daemon_->setFault(PowerdFault::kNone);
  call(POWER_REQ_HINT, hint);
  EXPECT_EQ(daemon_->requests().size(), recorded + 2);
}

// Under kSilent the daemon records the request but neither answers nor closes. exchange would
// block forever, so a raw socket is used.
TEST_F(DaemonTest, SilentConnectionIsHeldUntilTheClientLeaves) {
  daemon_->setFault(PowerdFault::kSilent);
  PowerHintRequest hint{8, 0};
  PowerRequest request{POWER_REQ_HINT, &hint};
  Bytes req = requestFor(&request);
  int fd = socket_local_client(POWERD_SOCKET_NAME, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
  ASSERT_TRUE(daemon_->waitForRequests(1, std::chrono::seconds(5)));
  uint8_t b;
  EXPECT_EQ(recv(fd, &b, 1, MSG_DONTWAIT), -1);  // nothing came, and the line is still open
  // The daemon still serves others meanwhile.
  daemon_->setFault(PowerdFault::kNone);
  call(POWER_REQ_HINT, hint);
  // The held socket is closed only after the second call, so it stays open throughout that call.
  close(fd);
}

}  // namespace
