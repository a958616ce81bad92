// The module as the Android sensors service uses it: loaded from the staged
// image through hw_get_module, driven only through the device operations,
// against a simulated accelerometer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <hardware/hardware.h>
#include <hardware/sensors.h>
#include <string.h>
#include <utils/SystemClock.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "custom_library.h"
#include "direct_support.h"
#include "kv/logcapture.h"
#include "sim/handset.h"
#include "sim/sensor_lists.h"
#include "sim/sensor_record.h"
#include "sim/sensor_scenes.h"
#include "sim/sensor_simulator.h"

namespace {

using namespace std::chrono_literals;

std::string padded(const std::string& text, size_t size) {
  std::string s = text;
  s.resize(size, '\0');
  return s;
}

class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_TRUE(handset_) << error;
    sim_ = kv::sim::SensorSimulator::create(*handset_, &error);
    ASSERT_TRUE(sim_) << error;
    ASSERT_TRUE(sim_->addDevice("acc", &error)) << error;
  }
  void open() {
    const hw_module_t* hw = nullptr;
    ASSERT_EQ(hw_get_module(SENSORS_HARDWARE_MODULE_ID, &hw), 0);
    module_ = reinterpret_cast<sensors_module_t*>(const_cast<hw_module_t*>(hw));
    hw_device_t* device = nullptr;
    ASSERT_EQ(module_->common.methods->open(&module_->common, SENSORS_HARDWARE_POLL, &device), 0);
    dev_ = reinterpret_cast<sensors_poll_device_1*>(device);
    count_ = module_->get_sensors_list(module_, &list_);
  }
  void TearDown() override {
    if (dev_) dev_->common.close(&dev_->common);
    sim_.reset();
    handset_.reset();
  }
  // Polls until `n` events arrived (or a generous deadline passes).
  std::vector<sensors_event_t> pollFor(size_t n) {
    std::vector<sensors_event_t> got;
    sensors_event_t buf[128];
    while (got.size() < n) {
      int r = dev_->poll(&dev_->v0, buf, 128);
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }
  // Whether the simulated kernel saw a write of these bytes (any, when bytes
  // is empty) to the attribute, waiting a while for it.
  bool wroteAttribute(const std::string& attribute, const std::string& bytes) {
    sim_->waitForWrites(1, 2000ms);
    for (int tries = 0; tries < 200; ++tries) {
      for (const auto& w : sim_->attributeWrites())
        if (w.attribute == attribute && (bytes.empty() || w.bytes == bytes)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<kv::sim::SensorSimulator> sim_;
  sensors_module_t* module_ = nullptr;
  sensors_poll_device_1* dev_ = nullptr;
  const sensor_t* list_ = nullptr;
  int count_ = 0;
};

TEST_F(Module, RecordsOfTheModuleAndTheDevice) {
  open();
  EXPECT_EQ(module_->common.tag, HARDWARE_MODULE_TAG);
  EXPECT_EQ(module_->common.module_api_version, SENSORS_MODULE_API_VERSION_0_1);
  EXPECT_STREQ(module_->common.id, "sensors");
  EXPECT_STREQ(module_->common.name, "ZYR SENSORS Module");
  EXPECT_STREQ(module_->common.author, "Korvalen");
  EXPECT_EQ(module_->set_operation_mode, nullptr);
  EXPECT_NE(module_->common.dso, nullptr);
  EXPECT_EQ(dev_->common.tag, HARDWARE_DEVICE_TAG);
  EXPECT_EQ(dev_->common.version, static_cast<uint32_t>(SENSORS_DEVICE_API_VERSION_1_4));
  EXPECT_EQ(dev_->common.module, &module_->common);
  // No /dev/sensorlist: the default five.
  ASSERT_EQ(count_, 5);
  const char* names[] = {"ACCELEROMETER", "LIGHT", "PRESSURE", "PROXIMITY", "WAKE_GESTURE"};
  const int handles[] = {1, 5, 6, 8, 23};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(list_[i].name, names[i]);
    EXPECT_EQ(list_[i].handle, handles[i]);
    EXPECT_STREQ(list_[i].vendor, "ZYR");
  }
  uint32_t bits;
  memcpy(&bits, &list_[0].maxRange, 4);
  EXPECT_EQ(bits, 0x429CE80Au);
  EXPECT_EQ(dev_->inject_sensor_data(dev_, nullptr), 0);
}

TEST_F(Module, AccelerometerEventsReachTheService) {
  // Words (9806, 0, -9806) over the kernel's divisor 1000.
  sim_->setScene("acc", [](uint64_t, kv::sim::SensorRecord& r) {
    r.word[0] = 9806;
    r.word[1] = 0;
    r.word[2] = -9806;
    return true;
  });
  open();
  sim_->clearWrites();
  int64_t before = android::elapsedRealtimeNano();
  ASSERT_EQ(dev_->batch(dev_, 1, 0, 20000000, 0), 0);
  ASSERT_EQ(dev_->activate(&dev_->v0, 1, 1), 0);
  EXPECT_TRUE(wroteAttribute("accbatch", padded("0,0,20000000,0", 128)));
  EXPECT_TRUE(wroteAttribute("accactive", std::string("1\0", 2)));

  std::vector<sensors_event_t> events = pollFor(5);
  ASSERT_GE(events.size(), 5u);
  int64_t last = 0;
  for (const sensors_event_t& e : events) {
    ASSERT_EQ(e.type, SENSOR_TYPE_ACCELEROMETER);
    EXPECT_EQ(e.sensor, 1);
    EXPECT_EQ(e.version, static_cast<int>(sizeof(sensors_event_t)));
    EXPECT_FLOAT_EQ(e.acceleration.x, 9806.0f / 1000.0f);
    EXPECT_FLOAT_EQ(e.acceleration.y, 0.0f);
    EXPECT_FLOAT_EQ(e.acceleration.z, -9806.0f / 1000.0f);
    EXPECT_GE(e.timestamp, before);  // the kernel's record time, boot-time based
    EXPECT_LE(e.timestamp, android::elapsedRealtimeNano());
    EXPECT_GT(e.timestamp, last);
    last = e.timestamp;
  }

  ASSERT_EQ(dev_->flush(dev_, 1), 0);
  EXPECT_TRUE(wroteAttribute("accflush", padded("0", 32)));
  bool answered = false;
  for (int polls = 0; polls < 200 && !answered; ++polls) {
    sensors_event_t buf[128];
    int n = dev_->poll(&dev_->v0, buf, 128);
    for (int i = 0; i < n; ++i)
      if (buf[i].type == SENSOR_TYPE_META_DATA) {
        EXPECT_EQ(buf[i].meta_data.what, META_DATA_FLUSH_COMPLETE);
        EXPECT_EQ(buf[i].meta_data.sensor, 1);
        answered = true;
      }
  }
  EXPECT_TRUE(answered);

  ASSERT_EQ(dev_->activate(&dev_->v0, 1, 0), 0);
  EXPECT_TRUE(wroteAttribute("accactive", std::string("0\0", 2)));
}

// Every sensor the module announces delivers its events through the poll
// device: the values of the simulated kernel's scenes, with the right handle
// and type.
struct Announced {
  const char* name;
  const char* device;
  int handle;
  int type;
  float value;  // data[0]
};
void PrintTo(const Announced& a, std::ostream* os) { *os << a.name; }

class AnnouncedSensors : public Module, public ::testing::WithParamInterface<Announced> {};

TEST_P(AnnouncedSensors, DeliverThroughThePollDevice) {
  const Announced& a = GetParam();
  std::string error;
  ASSERT_TRUE(sim_->addDevice(a.device, &error)) << error;
  // A handset lying on a table; gestures come from their own scene.
  if (a.handle == 23) sim_->setScene("situ", kv::sim::gestureScene(0.2, kv::sim::bootTimeNs()));
  open();
  // Opening switched the listed sensors off; let the simulated kernel take
  // that write before the next one to the same file.
  ASSERT_TRUE(wroteAttribute(std::string(a.device) + "active", "")) << "no disable seen";
  ASSERT_EQ(dev_->batch(dev_, a.handle, 0, 200000000, 0), 0);
  ASSERT_EQ(dev_->activate(&dev_->v0, a.handle, 1), 0);
  // Should the sensor stay silent, a flush answer ends the wait.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 3000 && !done; ++i) std::this_thread::sleep_for(10ms);
    if (!done) dev_->flush(dev_, 1);
  });
  std::vector<sensors_event_t> events = pollFor(1);
  done = true;
  watchdog.join();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].sensor, a.handle);
  EXPECT_EQ(events[0].type, a.type);
  EXPECT_NEAR(events[0].data[0], a.value, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Module, AnnouncedSensors,
    ::testing::Values(Announced{"Light", "als", 5, SENSOR_TYPE_LIGHT, 300},
                      Announced{"Pressure", "baro", 6, SENSOR_TYPE_PRESSURE, 1013.25f},
                      Announced{"Proximity", "ps", 8, SENSOR_TYPE_PROXIMITY, 1.0f},
                      Announced{"WakeGesture", "situ", 23, SENSOR_TYPE_WAKE_GESTURE, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Module, PeriodIsClampedToTheSensorsLimits) {
  open();
  sim_->clearWrites();
  dev_->batch(dev_, 1, 0, 1000000, 0);  // 1 ms, minDelay 5 ms
  EXPECT_TRUE(wroteAttribute("accbatch", padded("0,0,5000000,0", 128)));
}

TEST_F(Module, UnknownHandlesFailWithoutHarm) {
  open();
  kv::LogCapture capture;
  EXPECT_EQ(dev_->activate(&dev_->v0, 200, 1), -1);
  EXPECT_EQ(dev_->batch(dev_, 200, 0, 1000, 0), -1);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "SensorManager",
                               "\tactivate >>>ERROR: handle: 199 not found, sensor may load fail"));
  EXPECT_EQ(dev_->flush(dev_, 200), 0);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "SensorContext", "flush error index = -22\n"));
  // A listed sensor whose device is missing reports the failure.
  EXPECT_EQ(dev_->batch(dev_, 6, 0, 100000000, 0), -1);
}

TEST_F(Module, CloseAndOpenAgainBuildsAFreshModule) {
  open();
  dev_->batch(dev_, 1, 0, 20000000, 0);
  dev_->activate(&dev_->v0, 1, 1);
  dev_->common.close(&dev_->common);
  dev_ = nullptr;
  sim_->resetDivisors();
  open();
  EXPECT_EQ(count_, 5);
  // The new manager holds no request: activating without batch leaves it off.
  kv::LogCapture capture;
  EXPECT_EQ(dev_->activate(&dev_->v0, 1, 1), 0);
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "SensorManager",
                               "\tactivate >>>ERROR: activate called without batch"));
}

// The service's poll thread and request threads at the same time: every
// event that reaches the service is whole and in order, and the requests
// made last are the ones in force.
TEST_F(Module, PollThreadAndRequestThreadsRunTogether) {
  open();
  std::atomic<bool> stop{false};
  std::atomic<long> data{0}, flushes{0}, malformed{0}, outOfOrder{0};
  std::thread poller([&] {
    sensors_event_t buf[128];
    int64_t last = 0;
    while (!stop) {
      int n = dev_->poll(&dev_->v0, buf, 128);
      for (int i = 0; i < n; ++i) {
        const sensors_event_t& e = buf[i];
        if (e.type == SENSOR_TYPE_META_DATA) {
          if (e.meta_data.what != META_DATA_FLUSH_COMPLETE || e.meta_data.sensor != 1) ++malformed;
          ++flushes;
        } else if (e.type == SENSOR_TYPE_ACCELEROMETER && e.sensor == 1 &&
                   e.version == static_cast<int>(sizeof e)) {
          if (e.timestamp <= last) ++outOfOrder;
          last = e.timestamp;
          ++data;
        } else {
          ++malformed;
        }
      }
    }
  });
  std::vector<std::thread> requesters;
  for (int t = 0; t < 3; ++t) {
    requesters.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        dev_->batch(dev_, 1, 0, (t + 1) * 5000000, 0);
        dev_->activate(&dev_->v0, 1, 1);
        dev_->flush(dev_, 1);
        dev_->activate(&dev_->v0, 200, 1);
      }
    });
  }
  for (auto& r : requesters) r.join();
  sim_->clearWrites();
  ASSERT_EQ(dev_->batch(dev_, 1, 0, 7000000, 0), 0);  // a period no thread asked for
  ASSERT_EQ(dev_->activate(&dev_->v0, 1, 1), 0);
    // The last batch is what the kernel was asked for.
  EXPECT_TRUE(wroteAttribute("accbatch", padded("0,0,7000000,0", 128)));
  long before = data;
  for (int i = 0; i < 500 && data < before + 20; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GE(data - before, 20) << "the stream stopped";
  for (int i = 0; i < 500 && flushes == 0; ++i) {
    dev_->flush(dev_, 1);
    std::this_thread::sleep_for(10ms);
  }
  stop = true;
  // The poll thread may be waiting: a flush answer wakes it.
  for (int i = 0; i < 50; ++i) dev_->flush(dev_, 1);
  poller.join();
  EXPECT_GT(flushes.load(), 0);
  EXPECT_EQ(malformed.load(), 0);
  EXPECT_EQ(outOfOrder.load(), 0);
}

bool loaded(const char* file) {
  void* lib = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// The kernel's magnetometer names the library: opening the module binds it
// from the image's vendor library folder, closing unloads it.
TEST_F(Module, MagnetometerLibraryIsBoundWhileOpen) {
  std::string error;
  ASSERT_TRUE(sim_->addDevice("mag", &error)) << error;
  kv::LogCapture capture;
  open();
  EXPECT_TRUE(capture.contains(ANDROID_LOG_INFO, "VendorInterface", "get lib_interface success."));
  EXPECT_TRUE(loaded("libcalmodule_vxmR410.so"));
  dev_->common.close(&dev_->common);
  dev_ = nullptr;
  EXPECT_FALSE(loaded("libcalmodule_vxmR410.so"));
  // Opened again, it binds afresh.
  sim_->resetDivisors();
  open();
  EXPECT_TRUE(loaded("libcalmodule_vxmR410.so"));
}

TEST_F(Module, WithoutTheRecordTheLibraryStaysUnbound) {
  ASSERT_TRUE(sim_->removeMagLibInfo());
  ASSERT_TRUE(sim_->addDevice("mag"));
  kv::LogCapture capture;
  open();
  EXPECT_TRUE(capture.contains(ANDROID_LOG_ERROR, "VendorInterface", "open vendor libinfo fail\n"));
  EXPECT_FALSE(loaded("libcalmodule_vxmR410.so"));
  EXPECT_EQ(count_, 5);  // the module opens all the same
}

// Through the poll device: a channel over ashmem, the accelerometer asked at
// the normal level, and a reader in another process that gets every event
// whole while the framework's poll thread runs. Closing the module with the
// channel still asking switches the accelerometer off.
TEST_F(Module, DirectChannelFeedsAReaderInAnotherProcess) {
  open();
  Region region(104 * 128);
  const sensors_direct_mem_t mem = region.mem();
  const int channel = dev_->register_direct_channel(dev_, &mem, -1);
  ASSERT_EQ(1, channel);
  const sensors_direct_cfg_t normal{SENSOR_DIRECT_RATE_NORMAL};
  sim_->clearWrites();
  ASSERT_EQ(1, dev_->config_direct_report(dev_, 1, channel, &normal)) << "the report token";
  EXPECT_TRUE(wroteAttribute("accbatch", padded("0,0,20000000,0", 128))) << "50 Hz";
  const pid_t reader = forkReader(region.fd, region.size, 25, [](const sensors_event_t& e) {
    return e.sensor == 1 && e.type == SENSOR_TYPE_ACCELEROMETER && e.version == sizeof e &&
           e.acceleration.z > 9 && e.acceleration.z < 10.5;
  });
  ASSERT_GT(reader, 0);
  std::atomic<bool> stop{false};
  std::thread poller([&] {
    sensors_event_t buf[128];
    while (!stop) dev_->poll(&dev_->v0, buf, 128);
  });
  EXPECT_EQ(kReaderOk, readerExit(reader)) << "10 map, 11 timeout, 12 torn event, 13 events lost";
  stop = true;
  dev_->flush(dev_, 1);  // wakes the poll thread
  poller.join();
  // A second channel, its removal, and the stop of every sensor of the first.
  Region other(1024);
  const sensors_direct_mem_t otherMem = other.mem();
  EXPECT_EQ(2, dev_->register_direct_channel(dev_, &otherMem, -1));
  EXPECT_EQ(0, dev_->register_direct_channel(dev_, nullptr, 2));
  const sensors_direct_cfg_t stopAll{SENSOR_DIRECT_RATE_STOP};
  EXPECT_EQ(-22, dev_->config_direct_report(dev_, 1, 2, &normal)) << "removed";
  EXPECT_EQ(-22, dev_->config_direct_report(dev_, 1, channel, nullptr));
  ASSERT_EQ(1, dev_->config_direct_report(dev_, 1, channel, &normal));
  sim_->clearWrites();
  EXPECT_EQ(0, dev_->config_direct_report(dev_, -1, channel, &stopAll));
  EXPECT_TRUE(wroteAttribute("accactive", std::string("0\0", 2)));
  // Asked again and left asking: the close switches it off.
  ASSERT_EQ(1, dev_->config_direct_report(dev_, 1, channel, &normal));
  sim_->clearWrites();
  dev_->common.close(&dev_->common);
  dev_ = nullptr;
  EXPECT_TRUE(wroteAttribute("accactive", std::string("0\0", 2)));
  open();  // and it opens afresh
  Region third(1024);
  const sensors_direct_mem_t thirdMem = third.mem();
  EXPECT_EQ(1, dev_->register_direct_channel(dev_, &thirdMem, -1));
}

// The fused sensors and the virtual gyroscope are not in the announced list:
// the framework cannot switch them on (the manager has no entry for them), but
// a flush reaches their drivers and is answered.
struct Unlisted {
  const char* name;
  bool virtualGyro;  // the kernel names the gyroscope "virtual_gyro"
  int handle;
};
const Unlisted kUnlisted[] = {
    {"Orientation", false, 3},
    {"Gravity", false, 9},
    {"OrientationBesideAVirtualGyroscope", true, 3},
    {"VirtualGyroscope", true, 4},
    {"UncalibratedGyroscopeOfTheVirtualOne", true, 16},
};

class UnlistedSensors : public Module, public ::testing::WithParamInterface<Unlisted> {};

TEST_P(UnlistedSensors, AnswerFlushesButCannotBeSwitchedOn) {
  const Unlisted& u = GetParam();
  ASSERT_TRUE(sim_->addDevice("mag"));
  std::unique_ptr<CustomLibrary> custom;
  if (u.virtualGyro) {
    // The module reads the kernel's names only with its customisation library.
    custom.reset(new CustomLibrary(nullptr));
    ASSERT_TRUE(custom->loaded());
    ASSERT_TRUE(kv::sim::nameGyroscope(*sim_, kv::sim::kVirtualGyroName));
  } else {
    ASSERT_TRUE(sim_->addDevice("gyro"));
  }
  open();
  sim_->clearWrites();
  EXPECT_EQ(-1, dev_->batch(dev_, u.handle, 0, 20000000, 0));
  EXPECT_EQ(-1, dev_->activate(&dev_->v0, u.handle, 1));
  ASSERT_EQ(0, dev_->flush(dev_, u.handle));
  ASSERT_EQ(0, dev_->flush(dev_, u.handle));
  std::vector<sensors_event_t> got = pollFor(2);
  ASSERT_EQ(2u, got.size());
  for (const sensors_event_t& e : got) {
    EXPECT_EQ(SENSOR_TYPE_META_DATA, e.type);
    EXPECT_EQ(META_DATA_FLUSH_COMPLETE, e.meta_data.what);
    EXPECT_EQ(u.handle, e.meta_data.sensor);
  }
  // Nothing was switched on for them.
  std::this_thread::sleep_for(50ms);
  for (const auto& w : sim_->attributeWrites()) {
    if (w.attribute.find("active") != std::string::npos) {
      EXPECT_NE('1', w.bytes[0]) << w.attribute;
    }
  }
  dev_->common.close(&dev_->common);  // before the customisation library goes
  dev_ = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Handles, UnlistedSensors, ::testing::ValuesIn(kUnlisted),
                         [](const ::testing::TestParamInfo<Unlisted>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
