// The simulated sensor kernel as the sensor module meets it: device FIFOs,
// attribute files, flush answers, data at the requested period, the record of
// attribute writes, "/dev/sensorlist" and the magnetometer library record.
#include "sim/sensor_simulator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "sim/handset.h"
#include "sim/handset_motion.h"
#include "sim/sensor_lists.h"
#include "simulator_fixture.h"
#include "unique_fd.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kv::sim::AttributeWrite;
using kv::sim::SensorRecord;
using kv::sim::SensorSimulator;
using kv::sim::UniqueFd;
using kv::sim::test::kPatience;
using kv::sim::test::padded;
using kv::sim::test::withNul;

namespace {

// Reads the whole file in binary mode, so the NUL padding written by padded() and withNul() stays
// in the result and byte-exact comparisons against those helpers hold.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Builds a recognisable record: the id and action are narrowed to signed bytes, status is 2, and
// word[5] holds the negation of word[0]. A shifted or torn record therefore shows up at both ends.
// For example, makeRecord(1, 3, 0, 1) has word[0] = 1 and word[5] = -1.
SensorRecord makeRecord(int64_t timestamp, int handle, int action, int32_t w0) {
  SensorRecord record{};
  record.timestamp = timestamp;
  record.handle = static_cast<int8_t>(handle);
  record.flush_action = static_cast<int8_t>(action);
  record.status = 2;
  record.word[0] = w0;
  record.word[5] = -w0;
  return record;
}

// Compares every byte of the two records, so each side should come from makeRecord or from a byte
// copy of a record read off a device.
bool sameRecord(const SensorRecord& a, const SensorRecord& b) { return !memcmp(&a, &b, sizeof a); }

// Builds the 72-byte magnetometer library record: the name is NUL-padded or cut to 64 bytes, then
// layout and device id follow as four raw host-order bytes each (64 + 4 + 4 = 72).
std::string magLibInfo(const std::string& name, int32_t layout, int32_t deviceId) {
  std::string bytes = padded(name, 64);
  bytes.append(reinterpret_cast<const char*>(&layout), 4);
  bytes.append(reinterpret_cast<const char*>(&deviceId), 4);
  return bytes;
}

class SensorSimulatorTest : public kv::sim::test::SimulatorFixture {};

// For every kernel device, addAllDevices must create a FIFO under /dev and a class folder holding
// five attribute files named by the device's prefix.
TEST_F(SensorSimulatorTest, AddsEveryKernelDeviceWithItsAttributes) {
  ASSERT_TRUE(sim_->addAllDevices());
  const char* prefixes[] = {"acc", "mag", "gyro", "als",  "ps",     "baro", "step_c",
                            "act", "pedo", "hmdy", "situ", "fusion", "bio"};
  // Keeps the prefix list in step with the simulator's device table, so a device added to the
  // table but not listed here fails this test.
  ASSERT_EQ(std::size(prefixes), kv::sim::kSensorDeviceCount);
  for (const char* prefix : prefixes) {
    std::string misc = std::string("m_") + prefix + "_misc";
    struct stat st {};
    // lstat, so the device node itself must be a FIFO and not a link to one.
    ASSERT_EQ(lstat((handset_->root() + "/dev/" + misc).c_str(), &st), 0) << misc;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << misc;
    std::string dir = handset_->root() + "/sys/class/sensor/" + misc + "/";
    for (const char* suffix : {"active", "delay", "batch", "flush", "cali"}) {
      std::string file = dir + prefix + suffix;
      // stat follows the link, so the target must be a regular file.
      ASSERT_EQ(stat(file.c_str(), &st), 0) << file;  // a link to the file it reads
      EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
    }
    // The active file holds the divisor text. Fusion carries ten divisors and every other device
    // one, and each divisor must be positive.
    std::vector<int> divisors = kv::sim::parseDivisors(readFile(dir + prefix + "active"));
    EXPECT_EQ(divisors.size(), std::string(prefix) == "fusion" ? 10u : 1u) << prefix;
    for (int divisor : divisors) EXPECT_GT(divisor, 0) << prefix;
  }
  EXPECT_EQ(readFile(sim_->attributePath("acc", "accactive")), "1000");
}

// addDevice accepts both the full misc name and the bare prefix. Adding a device twice succeeds
// without change, and only added devices exist or take records.
TEST_F(SensorSimulatorTest, ADeviceNotAddedIsMissing) {
  ASSERT_TRUE(sim_->addDevice("m_acc_misc"));
  EXPECT_TRUE(sim_->addDevice("acc"));  // again: nothing changes
  EXPECT_TRUE(sim_->hasDevice("acc"));
  EXPECT_FALSE(sim_->hasDevice("mag"));
  EXPECT_FALSE(fs::exists(handset_->root() + "/dev/m_mag_misc"));
  EXPECT_FALSE(fs::exists(handset_->root() + "/sys/class/sensor/m_mag_misc"));
  EXPECT_FALSE(sim_->writeRecord("mag", SensorRecord{}));
  std::string error;
  // An unknown device is refused, with an error text naming it.
  EXPECT_FALSE(sim_->addDevice("m_gps_misc", &error));
  EXPECT_NE(error.find("m_gps_misc"), std::string::npos);
}

// A blocking read-only open of a plain FIFO waits for a writer. The open must return at once,
// which shows the simulator holds the write end open.
TEST_F(SensorSimulatorTest, ABlockingReadOnlyOpenReturnsAndSeesNoHangup) {
  ASSERT_TRUE(sim_->addDevice("acc"));
  std::string path = sim_->devicePath("acc");
  std::promise<int> opened;
  std::future<int> result = opened.get_future();
  std::thread([opener = std::move(opened), path]() mutable {
    opener.set_value(open(path.c_str(), O_RDONLY));
  }).detach();
  // On timeout, a non-blocking write open gives the blocked opener a writer, so the detached
  // thread finishes and its descriptor can be closed before failing.
  if (result.wait_for(kPatience) != std::future_status::ready) {
    UniqueFd unblock(open(path.c_str(), O_WRONLY | O_NONBLOCK));  // lets the opener go
    result.wait();
    close(result.get());
    FAIL() << "a read-only open of the device blocked";
  }
  UniqueFd reader(result.get());
  ASSERT_TRUE(reader.valid());
  // A zero-timeout poll returns 0 only if there is neither data nor POLLHUP. A FIFO whose writers
  // have all closed would report a hangup.
  pollfd p{reader.get(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "an empty device must not look readable (revents "
                               << p.revents << ")";
}

// Each writeRecord or writeRecords call is a single write to the FIFO, so one read returns exactly
// what that call wrote.
TEST_F(SensorSimulatorTest, RecordsArriveIntactOneWritePerCall) {
  ASSERT_TRUE(sim_->addDevice("gyro"));
  UniqueFd reader = openReader("gyro");
  ASSERT_TRUE(reader.valid());
  char buf[8192];

  SensorRecord one = makeRecord(123456789012345, 3, 0, -7);
  ASSERT_TRUE(sim_->writeRecord("gyro", one));
  // A single record is 36 bytes on the device.
  ASSERT_EQ(read(reader.get(), buf, sizeof buf), 36);
  EXPECT_TRUE(sameRecord(*reinterpret_cast<SensorRecord*>(buf), one));

  std::vector<SensorRecord> batch = {makeRecord(1, 3, 0, 1), makeRecord(2, 3, 2, 2),
                                     makeRecord(3, 3, 4, 3)};
  // Three records of 36 bytes come out as one 108-byte read.
  ASSERT_TRUE(sim_->writeRecords("gyro", batch));
  ASSERT_EQ(read(reader.get(), buf, sizeof buf), 108);  // the batch in one read
  EXPECT_EQ(memcmp(buf, batch.data(), 108), 0);

  // writeRaw passes any bytes through unchanged. Here 40 bytes is not a whole number of records
  // and still arrives as written.
  ASSERT_TRUE(sim_->writeRaw("gyro", std::string(40, 'x')));  // a malformed length
  EXPECT_EQ(read(reader.get(), buf, sizeof buf), 40);
}

TEST_F(SensorSimulatorTest, AFullDeviceRefusesWritesWithoutBlockingOrTearing) {
  ASSERT_TRUE(sim_->addDevice("ps"));
  UniqueFd reader = openReader("ps");
  ASSERT_TRUE(reader.valid());
  // Writes single records until the FIFO refuses one. The 100000 cap turns a FIFO that never fills
  // into a failure instead of an endless loop.
  int written = 0;
  while (written < 100000 && sim_->writeRecord("ps", makeRecord(written, 7, 0, written)))
    ++written;
  ASSERT_LT(written, 100000) << "the FIFO never filled";
  int queued = 0;
  // FIONREAD gives the bytes queued. Exactly written × 36 shows a refused write left no partial
  // record behind.
  ASSERT_EQ(ioctl(reader.get(), FIONREAD, &queued), 0);
  EXPECT_EQ(queued, written * 36);
  // 200 records are 7200 bytes, too many to go into a FIFO that is already full, so the call must
  // fail rather than block or write part of the batch.
  std::vector<SensorRecord> big(200);
  EXPECT_FALSE(sim_->writeRecords("ps", big)) << "larger than PIPE_BUF into a non-empty FIFO";
  // The drained total shows the refused batch added nothing.
  EXPECT_EQ(drain(reader.get()), static_cast<size_t>(written) * 36);

  for (size_t i = 0; i < big.size(); ++i) big[i] = makeRecord(i, 7, 0, static_cast<int32_t>(i));
  // Once drained, the same 7200 bytes fit whole and are accepted.
  ASSERT_TRUE(sim_->writeRecords("ps", big));  // an empty FIFO takes it whole
  // readRecords joins records split across reads, so the batch can be checked record by record.
  std::vector<SensorRecord> got = readRecords(reader.get(), big.size());
  ASSERT_EQ(got.size(), big.size());
  for (size_t i = 0; i < big.size(); ++i) EXPECT_TRUE(sameRecord(got[i], big[i])) << i;
}

// Writing a sensor id into a device's flush attribute must produce one flush-complete record on
// that device, carrying the id and a boot-clock time taken between the write and the read.
TEST_F(SensorSimulatorTest, AFlushWriteIsAnsweredWithAFlushCompleteRecord) {
  ASSERT_TRUE(sim_->addAllDevices());
  struct Case {
    const char* device;
    int id;
  } cases[] = {{"acc", 0}, {"situ", 21}, {"fusion", 8}, {"bio", 67}};
  for (const Case& c : cases) {
    UniqueFd reader = openReader(c.device);
    ASSERT_TRUE(reader.valid());
    int64_t before = kv::sim::bootTimeNs();
    // The attribute name comes from the device table's prefix, e.g. "situ" + "flush" gives
    // "situflush".
    std::string attribute = std::string(kv::sim::findSensorDevice(c.device)->prefix) + "flush";
    // Not waited on: the arrival of the answering record is the wait.
    writeAttribute(c.device, attribute, padded(std::to_string(c.id), 32));
    std::vector<SensorRecord> got = readRecords(reader.get(), 1);
    ASSERT_EQ(got.size(), 1u) << c.device;
    EXPECT_EQ(got[0].handle, c.id);
    EXPECT_EQ(got[0].flush_action, kv::sim::kActionFlushComplete);
    EXPECT_GE(got[0].timestamp, before);
    EXPECT_LE(got[0].timestamp, kv::sim::bootTimeNs());
    // The flush count is kept per device, and each device is flushed once here.
    EXPECT_EQ(sim_->recordCounts(c.device).flush, 1u);
  }
}

TEST_F(SensorSimulatorTest, EnableWithBatchStreamsAtThePeriodAndDisableStops) {
  ASSERT_TRUE(sim_->addDevice("acc"));
  UniqueFd reader = openReader("acc");
  ASSERT_TRUE(reader.valid());
  const int64_t period = 20000000;
  writeAndWait("acc", "accbatch", padded("0,0,20000000,0", 128));
  // A batch write alone sets the pace. Streaming starts only once the active attribute is written.
  EXPECT_FALSE(sim_->isStreaming("acc", 0));  // paced but not enabled
  writeAndWait("acc", "accactive", withNul("1"));
  EXPECT_TRUE(sim_->isStreaming("acc", 0));

  std::vector<SensorRecord> got = readRecords(reader.get(), 5);
  ASSERT_GE(got.size(), 5u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].handle, 0);
    EXPECT_EQ(got[i].flush_action, kv::sim::kActionData);
    // Streamed data carries status 3, unlike the 2 that makeRecord sets.
    EXPECT_EQ(got[i].status, 3);
    // Lying on a table: about (0, 0, 9.80665) m/s² at divisor 1000.
    EXPECT_NEAR(got[i].word[0], 0, 11);
    EXPECT_NEAR(got[i].word[1], 0, 11);
    // 9.80665 × 1000 = 9806.65, which rounds to 9807.
    EXPECT_NEAR(got[i].word[2], 9807, 11);
    if (i > 0) {
      // Consecutive samples are at least the requested 20 ms apart.
      EXPECT_GE(got[i].timestamp - got[i - 1].timestamp, period);
    }
  }
  // Timestamps come from the boot clock and are never ahead of it.
  EXPECT_LE(got[0].timestamp, kv::sim::bootTimeNs());

  writeAndWait("acc", "accactive", withNul("0"));
  EXPECT_FALSE(sim_->isStreaming("acc", 0));
  // Drains what was queued before the disable took effect, so later reads see only records emitted
  // after it.
  drain(reader.get());
  uint64_t emitted = sim_->recordCounts("acc").data;
  // Waits five periods (100 ms). Neither the data count nor the FIFO may grow in that time.
  std::this_thread::sleep_for(5 * std::chrono::nanoseconds(period));
  EXPECT_EQ(sim_->recordCounts("acc").data, emitted);
  EXPECT_EQ(drain(reader.get()), 0u);
}

// Each case pairs one pacing form (a bare period, "id,period", or "id,0,period,0" in a batch) with
// one enable form ("1", "id,1", or "id : 1"). Every case must start the named id, and the records
// must carry that id.
TEST_F(SensorSimulatorTest, EveryEnableFormStartsItsSensorId) {
  ASSERT_TRUE(sim_->addAllDevices());
  struct Case {
    const char* device;
    const char* paceAttribute;
    std::string pace;
    const char* activeAttribute;
    std::string active;
    int id;
  } cases[] = {
      {"gyro", "gyrodelay", withNul("10000000"), "gyroactive", withNul("1"), 3},
      {"als", "alsbatch", padded("4,0,10000000,0", 128), "alsactive", padded("4,1", 8), 4},
      {"situ", "situbatch", padded("26,0,10000000,0", 128), "situactive", padded("26 : 1", 8), 26},
      {"fusion", "fusiondelay", withNul("8,10000000"), "fusionactive", padded("8,1", 8), 8},
      {"step_c", "step_cbatch", padded("18,0,10000000,0", 128), "step_cactive", withNul("18,1"),
       18},
      {"bio", "biodelay", withNul("67,10000000"), "bioactive", padded("67 : 1", 8), 67},
      // The humidity batch names no period: the on-change pace until a delay.
      {"hmdy", "hmdybatch", withNul("0"), "hmdyactive", withNul("1"), 11},
  };
  for (const Case& c : cases) {
    // A fresh reader per case. It closes at the end of each iteration.
    UniqueFd reader = openReader(c.device);
    ASSERT_TRUE(reader.valid());
    writeAndWait(c.device, c.paceAttribute, c.pace);
    writeAndWait(c.device, c.activeAttribute, c.active);
    EXPECT_TRUE(sim_->isStreaming(c.device, c.id)) << c.device;
    std::vector<SensorRecord> got = readRecords(reader.get(), 2);
    ASSERT_GE(got.size(), 2u) << c.device;
    EXPECT_EQ(got[0].handle, c.id) << c.device;
    EXPECT_EQ(got[1].handle, c.id) << c.device;
  }
}

// The humidity driver paces through "hmdydelay" only; its batch says whether
// to batch, and leaves the delay's period as it is.
TEST_F(SensorSimulatorTest, TheHumidityStreamTakesItsPeriodFromItsDelay) {
  ASSERT_TRUE(sim_->addDevice("hmdy"));
  UniqueFd reader = openReader("hmdy");
  writeAndWait("hmdy", "hmdyactive", withNul("1"));
  // Enabling alone starts nothing while no delay has been written.
  EXPECT_FALSE(sim_->isStreaming("hmdy", 11)) << "no pace requested yet";
  writeAndWait("hmdy", "hmdydelay", withNul("20000000"));
  // The batch write comes after the delay and must keep the delay's 20 ms.
  writeAndWait("hmdy", "hmdybatch", withNul("1"));
  ASSERT_TRUE(sim_->isStreaming("hmdy", 11));
  std::vector<SensorRecord> got = readRecords(reader.get(), 6);
  ASSERT_GE(got.size(), 6u);
  int64_t shortest = INT64_MAX;
  for (size_t i = 1; i < got.size(); ++i)
    shortest = std::min(shortest, got[i].timestamp - got[i - 1].timestamp);
  // The shortest gap must equal the period exactly, so samples step by the period itself rather
  // than by the time they happen to be emitted.
  EXPECT_EQ(shortest, 20000000) << "the delay's period, not the on-change pace";
}

// The streams of one device's sensor ids are enabled, paced and disabled each
// on its own.
TEST_F(SensorSimulatorTest, StreamsOfOneDeviceAreIndependent) {
  ASSERT_TRUE(sim_->addDevice("step_c"));
  // A scene that keeps every sample, so each id emits at its own pace.
  ASSERT_TRUE(sim_->setScene("step_c", [](uint64_t, SensorRecord& record) { return true; }));
  UniqueFd reader = openReader("step_c");
  // Two ids on one device, id 17 at 10 ms and id 18 at 30 ms, paced and enabled separately.
  writeAndWait("step_c", "step_cbatch", padded("17,0,10000000,0", 128));
  writeAndWait("step_c", "step_cbatch", padded("18,0,30000000,0", 128));
  writeAndWait("step_c", "step_cactive", withNul("17,1"));
  writeAndWait("step_c", "step_cactive", withNul("18,1"));
  // Id 16 was never enabled and must stay off.
  EXPECT_FALSE(sim_->isStreaming("step_c", 16));
  // Waits for three records of id 18, which gives at least two of its 30 ms gaps; id 17 streams
  // meanwhile.
  std::vector<SensorRecord> got = readRecordsUntil(reader.get(), [](const auto& records) {
    return std::count_if(records.begin(), records.end(),
                         [](const SensorRecord& r) { return r.handle == 18; }) >= 3;
  });
  std::map<int, std::vector<int64_t>> times;
  for (const SensorRecord& record : got) times[record.handle].push_back(record.timestamp);
  // Exactly two ids appear, so nothing else was started.
  ASSERT_EQ(times.size(), 2u);
  for (auto& [id, stamps] : times) {
    // The shortest gap for each id equals its own period, so one id's pacing does not affect the
    // other's.
    const int64_t period = id == 17 ? 10000000 : 30000000;
    int64_t shortest = INT64_MAX;
    for (size_t i = 1; i < stamps.size(); ++i)
      shortest = std::min(shortest, stamps[i] - stamps[i - 1]);
    EXPECT_EQ(shortest, period) << id;
  }

  writeAndWait("step_c", "step_cactive", withNul("17,0"));
  EXPECT_FALSE(sim_->isStreaming("step_c", 17));
  EXPECT_TRUE(sim_->isStreaming("step_c", 18));
  // Drains records of id 17 emitted before the disable, so the following reads see only id 18.
  drain(reader.get());
  got = readRecords(reader.get(), 3);
  ASSERT_GE(got.size(), 3u);
  for (const SensorRecord& record : got) EXPECT_EQ(record.handle, 18);
}

// A record's id is a signed byte: a write naming another id starts nothing and
// is not answered, where it would otherwise come out as some other id.
TEST_F(SensorSimulatorTest, WritesNamingAnIdNoRecordCanCarryAreIgnored) {
  ASSERT_TRUE(sim_->addDevice("als"));
  UniqueFd reader = openReader("als");
  // Id 300 does not fit a signed byte; narrowed, it would come out as 300 - 256 = 44.
  writeAndWait("als", "alsbatch", padded("300,0,10000000,0", 128));
  writeAndWait("als", "alsactive", padded("300,1", 8));
  writeAndWait("als", "alsflush", padded("300", 32));
  // Id -1 does fit a signed byte and must still start nothing.
  writeAndWait("als", "alsactive", padded("-1,1", 8));
  for (int id : {300, 300 - 256, -1}) EXPECT_FALSE(sim_->isStreaming("als", id)) << id;
  // No flush-complete record is counted for the flush naming id 300.
  EXPECT_EQ(sim_->recordCounts("als").flush, 0u);
  EXPECT_EQ(drain(reader.get()), 0u);
}

TEST_F(SensorSimulatorTest, TheDefaultSceneScalesByTheDivisor) {
  ASSERT_TRUE(sim_->addDevice("fusion"));
  ASSERT_TRUE(sim_->addDevice("acc"));
  // Changes the accelerometer's divisor text, which the default scene scales by.
  ASSERT_TRUE(sim_->setDivisorText("acc", "100"));
  UniqueFd fusion = openReader("fusion"), acc = openReader("acc");
  writeAndWait("fusion", "fusiondelay", withNul("8,10000000"));  // gravity
  writeAndWait("fusion", "fusionactive", padded("8,1", 8));
  writeAndWait("acc", "accdelay", withNul("10000000"));
  writeAndWait("acc", "accactive", withNul("1"));
  std::vector<SensorRecord> gravity = readRecords(fusion.get(), 1), accel = readRecords(acc.get(), 1);
  ASSERT_GE(gravity.size(), 1u);
  ASSERT_GE(accel.size(), 1u);
  EXPECT_NEAR(gravity[0].word[2], 9807, 11);  // fusion index 5, divisor 1000
  // 9.80665 × 100 = 980.665, which rounds to 981.
  EXPECT_NEAR(accel[0].word[2], 981, 2);       // divisor 100
}

TEST_F(SensorSimulatorTest, ATestSceneGivesTheValues) {
  ASSERT_TRUE(sim_->addDevice("baro"));
  UniqueFd reader = openReader("baro");
  // Every other sample only, its sequence number as the value.
  ASSERT_TRUE(sim_->setScene("baro", [](uint64_t sequence, SensorRecord& record) {
    record.word[0] = static_cast<int32_t>(sequence);
    return sequence % 2 == 0;
  }));
  // Id 5 at a 5 ms pace.
  writeAndWait("baro", "barobatch", padded("5,0,5000000,0", 128));
  writeAndWait("baro", "baroactive", withNul("1"));
  std::vector<SensorRecord> got = readRecords(reader.get(), 4);
  ASSERT_GE(got.size(), 4u);
  // The kept records carry 0, 2, 4, 6: sequence numbers start at 0 and count the dropped samples
  // too.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].word[0], static_cast<int32_t>(2 * i));

  // Restores the default scene, whose pressure is scaled by the device's divisor.
  ASSERT_TRUE(sim_->resetScene("baro"));
  drain(reader.get());
  got = readRecords(reader.get(), 2);
  ASSERT_GE(got.size(), 2u);
  // 1013.25 hPa at divisor 100 gives 101325.
  EXPECT_NEAR(got[1].word[0], 101325, 2);  // 1013.25 hPa at divisor 100
}

TEST_F(SensorSimulatorTest, AttributeWritesAreRecordedWithTheirExactBytesInOrder) {
  ASSERT_TRUE(sim_->addAllDevices());
  // Six raw host-order 32-bit integers, zero bytes included, so the record must keep bytes exactly
  // and not as text.
  std::string cali(24, '\0');
  const int32_t values[6] = {981, -2, 0, 1, 2, 0x01020304};
  memcpy(cali.data(), values, sizeof values);
  const std::vector<AttributeWrite> writes = {
      {"m_acc_misc", "accactive", withNul("1")},  // over the divisor text "1000"
      {"m_acc_misc", "accbatch", padded("0,0,20000000,0", 128)},
      {"m_als_misc", "alsactive", padded("4,1", 8)},
      {"m_situ_misc", "situbatch", padded("21,0,20000000,0", 128)},
      {"m_situ_misc", "situactive", padded("21 : 1", 8)},
      {"m_fusion_misc", "fusionactive", padded("8,1", 8)},  // over ten divisors
      {"m_fusion_misc", "fusiondelay", withNul("8,20000000")},
      {"m_step_c_misc", "step_cactive", withNul("16,1")},
      // Delays of decreasing length into one file: no tail of an earlier one.
      {"m_acc_misc", "accdelay", withNul("200000000")},
      {"m_acc_misc", "accdelay", withNul("20000000")},
      {"m_acc_misc", "accdelay", withNul("66667")},
      {"m_acc_misc", "accflush", padded("0", 32)},
      {"m_acc_misc", "acccali", cali},
      {"m_hmdy_misc", "hmdybatch", withNul("1")},
      {"m_acc_misc", "accactive", withNul("0")},
  };
  // Each write is waited on, so the recorded order must equal the list order.
  for (const AttributeWrite& w : writes) writeAndWait(w.device, w.attribute, w.bytes);
  std::vector<AttributeWrite> got = sim_->attributeWrites();
  // Every write is recorded, including the flush and calibration writes.
  ASSERT_EQ(got.size(), writes.size());
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(got[i].device, writes[i].device) << i;
    EXPECT_EQ(got[i].attribute, writes[i].attribute) << i;
    EXPECT_EQ(got[i].bytes, writes[i].bytes) << i << " " << writes[i].attribute;
  }
  // clearWrites empties the record.
  sim_->clearWrites();
  EXPECT_TRUE(sim_->attributeWrites().empty());
}

TEST_F(SensorSimulatorTest, TheActiveAttributeReadsBackTheDivisor) {
  ASSERT_TRUE(sim_->addDevice("acc"));
  std::string active = sim_->attributePath("acc", "accactive");
  {
    // Opened read-write as a driver does. Reading through it must not count as a write.
    UniqueFd fd(open(active.c_str(), O_RDWR));  // as the driver reads its divisor
    char buf[64];
    // The four bytes of "1000".
    ASSERT_EQ(read(fd.get(), buf, sizeof buf), 4);
  }
  writeAndWait("acc", "accdelay", withNul("5000000"));
  // Only the delay write is recorded; the earlier read-write open and read are not.
  ASSERT_EQ(sim_->attributeWrites().size(), 1u);
  EXPECT_EQ(sim_->attributeWrites()[0].attribute, "accdelay");

  writeAndWait("acc", "accactive", withNul("1"));
  // After the module writes "1", the file reads "1000" again: the simulator puts the divisor text
  // back after recording the write.
  EXPECT_EQ(readFile(active), "1000");  // a module opened again reads its divisor
  // resetDivisors keeps the default "1000", and setDivisorText replaces it.
  ASSERT_TRUE(sim_->resetDivisors());
  EXPECT_EQ(readFile(active), "1000");
  ASSERT_TRUE(sim_->setDivisorText("acc", "512"));
  EXPECT_EQ(readFile(active), "512");
  writeAndWait("acc", "accactive", withNul("0"));
  std::vector<AttributeWrite> got = sim_->attributeWrites();
  // Recorded are the delay write, "1" and "0"; the divisor restores and resets are not.
  ASSERT_EQ(got.size(), 3u) << "the simulator's own divisor writes are no attribute writes";
  EXPECT_EQ(got[2].bytes, withNul("0"));
}

// Writers that do not wait for the simulator: the last write always counts,
// however the simulator's reading interleaves with them.
TEST_F(SensorSimulatorTest, UnpacedWritesNeverLoseTheLastState) {
  ASSERT_TRUE(sim_->addDevice("acc"));
  // Pacing is set once, so each toggle of the active attribute alone decides streaming.
  writeAndWait("acc", "accbatch", padded("0,0,20000000,0", 128));
  for (int round = 0; round < 20; ++round) {
    const bool on = round % 2 == 0;
    // Fifty toggles without waiting, then the round's final state. Rounds alternate between on and
    // off.
    for (int i = 0; i < 50; ++i) writeAttribute("acc", "accactive", withNul(i % 2 ? "1" : "0"));
    writeAttribute("acc", "accactive", withNul(on ? "1" : "0"));
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polls every millisecond until the streaming state matches or the patience runs out.
    while (sim_->isStreaming("acc", 0) != on && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(sim_->isStreaming("acc", 0), on) << "round " << round;
    // Nothing later takes the state back: the last recorded write is the last one.
    writeAndWait("acc", "accdelay", withNul("20000000"));
    std::vector<AttributeWrite> got = sim_->attributeWrites();
    // Searches from the newest entry, so it finds the last recorded active write.
    auto last = std::find_if(got.rbegin(), got.rend(),
                             [](const AttributeWrite& w) { return w.attribute == "accactive"; });
    ASSERT_NE(last, got.rend());
    EXPECT_EQ(last->bytes, withNul(on ? "1" : "0")) << "round " << round;
  }
}

// Writes that follow each other without waiting for the simulator, as a
// driver's switch-off, batch and switch-on do: each is recorded, with its own
// bytes, in the order it was made, however late the simulator looks.
TEST_F(SensorSimulatorTest, UnpacedWritesAreEachRecordedInTheirOrder) {
  ASSERT_TRUE(sim_->addDevice("acc"));
  std::vector<AttributeWrite> made;
  for (int round = 0; round < 30; ++round) {
    // The period 20000000 + round makes every batch's bytes distinct, so a lost or merged batch
    // shows as a mismatch.
    const std::string batch = padded("0,0," + std::to_string(20000000 + round) + ",0", 128);
    made.push_back({"m_acc_misc", "accactive", withNul("0")});
    made.push_back({"m_acc_misc", "accbatch", batch});
    made.push_back({"m_acc_misc", "accactive", withNul("1")});
  }
  // Ninety writes (30 rounds of 3), none waited on, followed by a single wait for all of them.
  for (const AttributeWrite& w : made) writeAttribute("acc", w.attribute, w.bytes);
  ASSERT_TRUE(sim_->waitForWrites(made.size(), kPatience))
      << sim_->attributeWrites().size() << " of " << made.size();
  const std::vector<AttributeWrite> got = sim_->attributeWrites();
  ASSERT_EQ(got.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(got[i].attribute, made[i].attribute) << i;
    EXPECT_EQ(got[i].bytes, made[i].bytes) << i;
  }
}

// A writer that opened the attribute before the simulator moved on to a fresh
// file is still seen.
TEST_F(SensorSimulatorTest, AWriterHoldingTheAttributeOpenIsStillSeen) {
  ASSERT_TRUE(sim_->addDevice("acc"));
  // Opened before the simulator moves on to a fresh file after the next write.
  UniqueFd early(open(sim_->attributePath("acc", "accdelay").c_str(), O_RDWR));
  ASSERT_TRUE(early.valid());
  writeAndWait("acc", "accdelay", withNul("20000000"));
  // Seven digits plus the literal's NUL, eight bytes, written through the old descriptor.
  ASSERT_EQ(write(early.get(), "5000000", 8), 8);
  // Closes the early descriptor, as a module's write ends with close.
  early.reset();
  ASSERT_TRUE(sim_->waitForWrites(2, kPatience));
  std::vector<AttributeWrite> got = sim_->attributeWrites();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].bytes, withNul("5000000"));
  // The path names an empty file, so the early bytes were taken from the old file and not left at
  // the path.
  EXPECT_EQ(readFile(sim_->attributePath("acc", "accdelay")), "");  // the fresh file
}

TEST_F(SensorSimulatorTest, TheListenerSeesEveryWrite) {
  ASSERT_TRUE(sim_->addDevice("pedo"));
  std::promise<AttributeWrite> seen;
  // The listener is called with each recorded write. A promise can be set only once, so this test
  // makes one write.
  sim_->setWriteListener([&seen](const AttributeWrite& w) { seen.set_value(w); });
  writeAttribute("pedo", "pedodelay", withNul("1000000000"));
  auto future = seen.get_future();
  ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(future.get().bytes, withNul("1000000000"));
  // Clears the listener before the promise it holds by reference goes out of scope.
  sim_->setWriteListener(nullptr);
}

TEST_F(SensorSimulatorTest, SensorListTableIsAbsentUntilSet) {
  std::string path = handset_->root() + "/dev/sensorlist";
  // The table exists only once a test sets it.
  EXPECT_FALSE(fs::exists(path));
  // Seven names, each up to 16 bytes, one per 16-byte slot. "NULL" is stored as plain text.
  ASSERT_TRUE(sim_->setSensorList({"kx022acc", "virtual_gyro", "NULL", "stk3x1xals",
                                   "sixteen_bytes_xx", "bmp280baro", ""}));
  std::string table = readFile(path);
  ASSERT_EQ(table.size(), kv::sim::kSensorListSize);
  EXPECT_EQ(table.substr(0, 16), padded("kx022acc", 16));
  EXPECT_EQ(table.substr(16, 16), padded("virtual_gyro", 16));
  EXPECT_EQ(table.substr(32, 16), padded("NULL", 16));
  // A name of exactly 16 bytes fills its slot with no terminator.
  EXPECT_EQ(table.substr(64, 16), "sixteen_bytes_xx");  // no NUL
  // An empty name leaves its slot, slot 6 at offset 96, all zero.
  EXPECT_EQ(table.substr(96, 16), std::string(16, '\0'));

  ASSERT_TRUE(sim_->setSensorList({"kx022acc"}));
  // kSensorListSize is seven slots of 16, i.e. 112 bytes; a shorter list leaves the later slots
  // zero.
  EXPECT_EQ(readFile(path), padded("kx022acc", 112));  // missing slots are empty
  // A 17-byte name or an eighth name is refused.
  EXPECT_FALSE(sim_->setSensorList({"a_name_of_17_byte"}));
  EXPECT_FALSE(sim_->setSensorList(std::vector<std::string>(8, "NULL")));
  // setSensorListBytes writes raw bytes of any length.
  ASSERT_TRUE(sim_->setSensorListBytes("kx0"));  // a short table
  EXPECT_EQ(readFile(path), "kx0");
  ASSERT_TRUE(sim_->removeSensorList());
  EXPECT_FALSE(fs::exists(path));
}

// A handset's kernel naming only its gyroscope: the name in slot 1, every
// other slot empty; a name longer than a slot leaves the table as it was.
TEST_F(SensorSimulatorTest, NamingTheGyroscopeFillsItsSlotAlone) {
  const std::string path = handset_->root() + "/dev/sensorlist";
  struct Case {
    std::string name;
    bool written;
  } cases[] = {{kv::sim::kVirtualGyroName, true}, {"NULL", true},   {"bmi160gyro", true},
               {"sixteen_bytes_xx", true},         {"", true},       {"a_name_of_17_byte", false}};
  for (const Case& c : cases) {
    // A fresh three-name table each case, so clearing slots 0 and 2 is visible.
    ASSERT_TRUE(sim_->setSensorList({"kx022acc", "old", "akm09918"}));
    const std::string before = readFile(path);
    ASSERT_EQ(kv::sim::nameGyroscope(*sim_, c.name), c.written) << c.name;
    // 16 + 16 + 80 = 112 bytes, with only slot 1 filled.
    const std::string expected = std::string(16, '\0') + padded(c.name, 16) + std::string(80, '\0');
    // A refused name leaves the previous table untouched.
    EXPECT_EQ(readFile(path), c.written ? expected : before) << c.name;
  }
}

TEST_F(SensorSimulatorTest, MagLibInfoIsThe72ByteRecord) {
  // The record can be set before the magnetometer device is added.
  ASSERT_TRUE(sim_->setMagLibInfo("calmodule_vxmR410", 3, 0x1234));
  std::string bytes = readFile(handset_->root() + "/sys/class/sensor/m_mag_misc/maglibinfo");
  ASSERT_EQ(bytes.size(), 72u);
  EXPECT_EQ(bytes.substr(0, 64), padded("calmodule_vxmR410", 64));
  int32_t layout, deviceId;
  memcpy(&layout, bytes.data() + 64, 4);
  memcpy(&deviceId, bytes.data() + 68, 4);
  EXPECT_EQ(layout, 3);
  EXPECT_EQ(deviceId, 0x1234);

  // A 70-byte name is cut to 64 bytes, with no NUL.
  ASSERT_TRUE(sim_->setMagLibInfo(std::string(70, 'n'), 0, 0));  // fills the name, no NUL
  bytes = readFile(handset_->root() + "/sys/class/sensor/m_mag_misc/maglibinfo");
  EXPECT_EQ(bytes.substr(0, 64), std::string(64, 'n'));
}

TEST_F(SensorSimulatorTest, AddingTheMagnetometerPublishesItsLibraryRecord) {
  const std::string path = handset_->root() + "/sys/class/sensor/m_mag_misc/maglibinfo";
  ASSERT_TRUE(sim_->addDevice("acc"));
  // Adding another device publishes no magnetometer record.
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(sim_->addDevice("mag"));
  // Adding the magnetometer writes its default record.
  EXPECT_EQ(readFile(path), magLibInfo("calmodule_vxmR410", 1, 0x4d));

  ASSERT_TRUE(sim_->setMagLibInfo("calmodule_other", 6, 0x1234));
  // A record the test set survives re-adding the device.
  ASSERT_TRUE(sim_->addDevice("mag"));  // again: the test's record stays
  EXPECT_EQ(readFile(path), magLibInfo("calmodule_other", 6, 0x1234));
  // Removing the record leaves the device's attribute files in place.
  ASSERT_TRUE(sim_->removeMagLibInfo());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(sim_->attributePath("mag", "magactive")));
}

TEST_F(SensorSimulatorTest, AMagnetometerRecordChosenBeforeAddingIsKept) {
  const std::string path = handset_->root() + "/sys/class/sensor/m_mag_misc/maglibinfo";
  struct Case {
    const char* what;
    std::function<bool(SensorSimulator&, const kv::sim::Handset&)> choose;
    bool present;
    std::string bytes;
  } cases[] = {
      {"set", [](SensorSimulator& sim, const kv::sim::Handset&) {
         return sim.setMagLibInfo("calmodule_test", 2, 3); },
       true, magLibInfo("calmodule_test", 2, 3)},
      {"short bytes", [](SensorSimulator& sim, const kv::sim::Handset&) {
         return sim.setMagLibInfoBytes("cal"); },
       true, "cal"},
      {"removed", [](SensorSimulator& sim, const kv::sim::Handset&) {
         return sim.removeMagLibInfo(); },
       false, ""},
      {"written into the root", [](SensorSimulator&, const kv::sim::Handset& handset) {
         // Written into the root directly, past the simulator.
         return handset.writeFile("/sys/class/sensor/m_mag_misc/maglibinfo", "old"); },
       true, "old"},
  };
  // Each case starts from a new simulator on the same handset, makes its choice before adding the
  // magnetometer, and checks that adding it keeps that choice.
  for (const Case& c : cases) {
    // Destroying the simulator removes the whole sensor class folder, record included.
    sim_.reset();  // removes the magnetometer's folder
    ASSERT_FALSE(fs::exists(path)) << c.what;
    std::string error;
    sim_ = SensorSimulator::create(*handset_, &error);
    ASSERT_NE(sim_, nullptr) << error;
    ASSERT_TRUE(c.choose(*sim_, *handset_)) << c.what;
    ASSERT_TRUE(sim_->addDevice("mag", &error)) << error;
    EXPECT_EQ(fs::exists(path), c.present) << c.what;
    if (c.present) {
      EXPECT_EQ(readFile(path), c.bytes) << c.what;
    }
  }
}

// The motion's values at each record's time, scaled by the device's divisor.
TEST_F(SensorSimulatorTest, APlayedMotionFillsTheRecordsAtTheirTimes) {
  kv::sim::MotionParams params;
  params.seed = 9;
  // Adds a hard-iron offset of 40 on the z axis.
  params.hardIronUt[2] = 40;
  auto motion = std::make_shared<const kv::sim::HandsetMotion>(params);
  const int64_t start = kv::sim::bootTimeNs();
  ASSERT_TRUE(sim_->addDevice("acc"));
  // Playing needs a magnetometer; the accelerometer alone is not enough.
  EXPECT_FALSE(kv::sim::playMotion(*sim_, motion, start)) << "no magnetometer";
  ASSERT_TRUE(sim_->addDevice("mag"));
  // The magnetometer is scaled by 64 instead of its default divisor.
  ASSERT_TRUE(sim_->setDivisorText("mag", "64"));
  // Succeeds without a gyroscope.
  ASSERT_TRUE(kv::sim::playMotion(*sim_, motion, start)) << "the gyroscope is optional";
  ASSERT_TRUE(sim_->addDevice("gyro"));
  // Played again once the gyroscope is added, with the same start.
  ASSERT_TRUE(kv::sim::playMotion(*sim_, motion, start));

  struct Channel {
    const char* device;
    int id;
    double divisor;
    // A HandsetMotion method giving three axes at a time in seconds since start.
    void (kv::sim::HandsetMotion::*values)(double, float*) const;
  } channels[] = {{"acc", 0, 1000, &kv::sim::HandsetMotion::accelerometer},
                  {"mag", 1, 64, &kv::sim::HandsetMotion::magnetometer},
                  {"gyro", 3, 1000, &kv::sim::HandsetMotion::gyroscope}};
  for (const Channel& c : channels) {
    UniqueFd reader = openReader(c.device);
    ASSERT_TRUE(reader.valid());
    writeAndWait(c.device, std::string(c.device) + "batch",
                 padded(std::to_string(c.id) + ",0,20000000,0", 128));
    writeAndWait(c.device, std::string(c.device) + "active", withNul("1"));
    std::vector<SensorRecord> got = readRecords(reader.get(), 5);
    ASSERT_GE(got.size(), 5u) << c.device;
    for (const SensorRecord& record : got) {
      ASSERT_EQ(record.handle, c.id);
      float expected[3];
      ((*motion).*c.values)((record.timestamp - start) / 1e9, expected);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(record.word[k], lround(expected[k] * c.divisor)) << c.device << " axis " << k;
    }
    // Disabled before the next channel is read.
    writeAndWait(c.device, std::string(c.device) + "active", withNul("0"));
  }
}

TEST_F(SensorSimulatorTest, DestroyingTheSimulatorRemovesItsDevices) {
  ASSERT_TRUE(sim_->addAllDevices());
  ASSERT_TRUE(sim_->setSensorList({"kx022acc"}));
  ASSERT_TRUE(sim_->setMagLibInfo("calmodule_vxmR410", 0, 0));
  std::string root = handset_->root();
  // Destroying the simulator removes the device FIFOs, the sensor list and the whole sensor class
  // folder.
  sim_.reset();
  EXPECT_FALSE(fs::exists(root + "/dev/m_acc_misc"));
  EXPECT_FALSE(fs::exists(root + "/dev/sensorlist"));
  EXPECT_FALSE(fs::exists(root + "/sys/class/sensor"));
  // /dev belongs to the handset root and must remain.
  EXPECT_TRUE(fs::is_directory(root + "/dev"));
}

}  // namespace
