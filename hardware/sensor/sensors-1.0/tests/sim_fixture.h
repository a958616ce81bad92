// Test fixtures on a bare simulated handset: with the simulated sensor kernel,
// or with fake drivers in every slot of a fresh poll context.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "SensorCalibration.h"
#include "SensorContext.h"
#include "SensorList.h"
#include "SensorManager.h"
#include "fake_driver.h"
#include "sim/handset.h"
#include "sim/sensor_simulator.h"

// The singletons drivers create as they are built: the calibration front-end
// (the magnetometer library unloaded with it) and the sensor manager.
inline void destroyDriverSingletons() {
  SensorCalibration::destroyInstance();
  VendorInterface::destroyInstance();
  ZyrInterface::destroyInstance();
  SensorManager::destroyInstance();
}

// A handset root with the simulated sensor kernel serving it (no device yet).
class SimulatedKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    sim_ = kv::sim::SensorSimulator::create(*handset_, &error);
    ASSERT_TRUE(sim_) << error;
  }
  void TearDown() override {
    destroyDriverSingletons();
    SensorList::destroyInstance();
  }

  // The content of a file of the handset ("" when there is none).
  std::string file(const std::string& handsetPath) {
    std::ifstream in(handset_->hostPath(handsetPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Reads a driver's events, waiting a while for the simulated kernel's
  // records to arrive; 0 when none came.
  int readSome(SensorBase& driver, sensors_event_t* out, int count) {
    for (int tries = 0; tries < 500; ++tries) {
      int n = driver.readEvents(out, count);
      if (n != 0) return n;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  std::unique_ptr<kv::sim::SensorSimulator> sim_;
};

// A symbol of a library loaded in this process (the fake magnetometer
// library's records); null when the library is not loaded.
template <typename T>
T* loadedSymbol(const char* library, const char* name) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  void* symbol = dlsym(lib, name);
  dlclose(lib);
  return static_cast<T*>(symbol);
}

inline bool isLoaded(const char* library) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// A poll context whose fifteen slots hold fake drivers.
class FakeContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::createBare(&error);
    ASSERT_TRUE(handset_) << error;
    context_ = sensors_poll_context_t::getInstance();
  }
  void TearDown() override {
    delete sensors_poll_context_t::contextInstance;
    SensorList::destroyInstance();
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  FakeDrivers fakes_;
  sensors_poll_context_t* context_ = nullptr;
};
