// sensortest direct: a direct report channel over an ashmem region, followed
// by a reader in another process as an Android client would follow it.
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>

#include <string>

struct DirectOptions {
  int handle = 1;       // the sensor
  int rateLevel = 1;    // SENSOR_DIRECT_RATE_*
  double seconds = 3;
  size_t slots = 256;   // events the region holds
  std::string root;     // the handset, for the messages
};

// Registers the channel, asks for the sensor at the level, runs the module's
// poll loop while a forked reader prints what it sees; 0 when the reader saw
// events, every one whole and in order, 1 when not, and -1 when the module's
// poll did not return at the end (the device cannot be closed then).
int runDirect(sensors_poll_device_1* dev, const DirectOptions& options);
