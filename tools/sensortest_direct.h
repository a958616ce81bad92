// sensortest direct: a direct report channel over an ashmem region, followed
// by a reader in another process as an Android client would follow it.
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>

struct DirectOptions {
  int handle = 1;       // the sensor
  int rateLevel = 1;    // SENSOR_DIRECT_RATE_*
  double seconds = 3;
  size_t slots = 256;   // events the region holds
};

// Registers the channel, asks for the sensor at the level, runs the module's
// poll loop while a forked reader prints what it sees; 0 when the reader saw
// events, every one whole and in order.
int runDirect(sensors_poll_device_1* dev, const DirectOptions& options);
