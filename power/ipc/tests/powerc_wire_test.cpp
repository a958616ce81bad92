// Command objects, the marshalled bytes, the unmarshaller's walk over reply
// items and pletoh32.
#include <string.h>

#include <algorithm>
#include <vector>

#include "powerc_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

using WireTest = PowercTest;

// Builds a command around the given data, marshalls it and returns the bytes; resetting the send
// job must free its buffer and zero its length.
Bytes marshalled(void* data) {
  PowerdCmd* cmd = nullptr;
  EXPECT_EQ(powerd_cmd_create(&cmd), 0);
  cmd->type = POWERD_COMMAND_TYPE;
  cmd->data = data;
  PowerdSendJob job{};
  EXPECT_EQ(powerd_cmd_marshall(&job, cmd), 0);
  Bytes out(job.buffer, job.buffer + job.length);
  powerd_ipc_resetSendJob(&job);
  EXPECT_EQ(job.buffer, nullptr);
  EXPECT_EQ(job.length, 0u);
  powerd_cmd_destory(cmd);
  return out;
}

// The pointer's own bytes in host order, as the marshaller writes them into a memory item.
Bytes addressBytes(const void* p) {
  Bytes b(sizeof p);
  memcpy(b.data(), &p, sizeof p);
  return b;
}

TEST_F(WireTest, CommandWithoutDataIsTheBareHeader) {
  // With no data there are no items: the eight-byte header with a content length of 0.
  EXPECT_EQ(marshalled(nullptr), (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(WireTest, RequestCarriesTheRecordAddressInOneMemoryItem) {
  int record = 0;
  Bytes want{0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8};
  Bytes address = addressBytes(&record);
  appendBytes(want, address.data(), address.size());
  EXPECT_EQ(marshalled(&record), want);
}

TEST_F(WireTest, CreateAndDestroyAnswerNullArguments) {
  // cmd starts at a non-null value so the test shows create overwrote it.
  PowerdCmd* cmd = reinterpret_cast<PowerdCmd*>(&cmd);
  // A null out-pointer or command is answered with 1 rather than 0.
  EXPECT_EQ(power_cmd_create(nullptr), 1);
  EXPECT_EQ(power_cmd_destory(nullptr), 1);
  ASSERT_EQ(power_cmd_create(&cmd), 0);
  EXPECT_EQ(cmd->data, nullptr);
  cmd->data = &cmd;
  // Initialising the command clears its data pointer again.
  EXPECT_EQ(powerd_ipc_init_pscmd(cmd), 0);
  EXPECT_EQ(cmd->data, nullptr);
  EXPECT_EQ(power_cmd_destory(cmd), 0);
  PowerdSendJob job{};
  // A null command, or a null job, makes marshalling fail with -1.
  EXPECT_EQ(powerd_cmd_marshall(&job, nullptr), -1);
  EXPECT_EQ(powerd_cmd_marshall(nullptr, nullptr), -1);
}

// A received job as powerd_ipc_recvcmd leaves it; the content is copied into
// an exactly sized heap block so that reads past it are caught.
struct Received {
  explicit Received(uint16_t type, const Bytes& content) {
    job.done = 1;
    job.type = type;
    if (!content.empty()) {
      job.content = static_cast<uint8_t*>(malloc(content.size()));
      memcpy(job.content, content.data(), content.size());
      job.contentLength = content.size();
    }
    // received counts the header plus content, as recvcmd leaves it after a complete read.
    job.received = PS_IPC_COM_HEADER_LEN + content.size();
  }
  ~Received() { powerd_ipc_resetRecvJob(&job); }
  PowerdRecvJob job{};
};

// An item is a big-endian type and length, two bytes each, then the value; a non-negative length
// announces a length different from the bytes actually appended.
Bytes item(uint16_t type, const Bytes& value, int length = -1) {
  const uint16_t len = static_cast<uint16_t>(length < 0 ? value.size() : static_cast<size_t>(length));
  Bytes b{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(len >> 8),
          static_cast<uint8_t>(len)};
  appendBytes(b, value.data(), value.size());
  return b;
}

Bytes cat(const Bytes& a, const Bytes& b) {
  Bytes out(a.size() + b.size());
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(b.begin(), b.end(), out.begin() + static_cast<long>(a.size()));
  return out;
}

TEST_F(WireTest, UnmarshallWalksTheReplyItems) {
  int first = 0, second = 0;
  const Bytes memFirst = item(1, addressBytes(&first));
  const Bytes memSecond = item(1, addressBytes(&second));
  struct Case {
    const char* name;
    Bytes content;
    void* data;
    const char* line;  // logged, or null
  } cases[] = {
      {"one memory item", memFirst, &first, nullptr},
      {"no content", {}, nullptr, nullptr},
      {"unknown item type stops the walk", cat(item(3, addressBytes(&first)), memSecond), nullptr,
       "vCfgType:3 not found\n"},
      {"memory item of length 4 is not copied", item(1, {1, 2, 3, 4}), nullptr, "_PS_Cfg_Hdler_MEMORY\n"},
      {"item longer than the content is not copied", item(1, {1, 2, 3, 4}, 8), nullptr,
       "_PS_Cfg_Hdler_MEMORY\n"},
      {"the last memory item wins", cat(memFirst, memSecond), &second, nullptr},
      {"a tail shorter than an item header is not read", cat(memFirst, {0, 1}), &first,
       "cmd_unmarshall 2 trailing bytes, no item\n"},
      {"content of one byte", {1}, nullptr, "cmd_unmarshall 1 trailing bytes, no item\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    Received r(POWERD_COMMAND_TYPE, c.content);
    PowerdCmd* cmd = nullptr;
    // Unmarshalling still returns 0 and a command when items are skipped or the walk stops; data
    // is then null, or the last memory item read before the stop.
    ASSERT_EQ(powerd_cmd_unmarshall(&r.job, &cmd), 0);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->type, POWERD_COMMAND_TYPE);
    EXPECT_EQ(cmd->data, c.data);
    if (c.line) {
      EXPECT_TRUE(logged(c.line));
    }
    powerd_cmd_destory(cmd);
  }
}

TEST_F(WireTest, UnmarshallRejectsOtherCommandTypes) {
  int record = 0;
  Received r(2, item(1, addressBytes(&record)));
  // cmd starts non-null so the test shows a rejected type sets it back to null.
  PowerdCmd* cmd = reinterpret_cast<PowerdCmd*>(&record);
  EXPECT_EQ(powerd_cmd_unmarshall(&r.job, &cmd), -1);
  EXPECT_EQ(cmd, nullptr);
  EXPECT_TRUE(logged("Unhandled Command Type 2 at cmd_unmarshall\n"));
}

TEST_F(WireTest, Pletoh32ReadsUpToFourLittleEndianBytes) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  struct Case {
    size_t length;
    uint32_t value;
  } cases[] = {{4, 0x04030201u}, {2, 0x0201u}, {0, 0}, {1, 0x01u}, {3, 0x030201u}, {5, 0x04030201u}};
  // Bytes are read least significant first; a length of 5 reads only four, and 0 gives 0.
  for (const auto& c : cases) EXPECT_EQ(pletoh32(bytes, c.length), c.value) << "length " << c.length;
}

}  // namespace
