// sensortest stream: sensors switched on through the poll device, their events
// printed and summed up, and optionally flushed at the end.
#pragma once

#include <hardware/sensors.h>

#include <string>
#include <vector>

struct StreamRequest {
  int handle;
  double hz = 50;
  double latencyMs = 0;
};

struct StreamOptions {
  std::vector<StreamRequest> requests;
  double seconds = 3;
  bool flushAtEnd = false;
  bool quiet = false;
  std::string root;  // the handset, for the messages
};

// How long the tool waits for an answer from the handset's kernel: a flush
// answer, or the module's poll returning when woken.
constexpr int kAnswerSeconds = 5;

enum class StreamEnd {
  kDone,    // 0: every wait was answered
  kFailed,  // 1: a wait ran out; the module is closed
  kStuck,   // 1: the module's poll never returned; it cannot be closed
};

// Streams the requested sensors. Every wait has a deadline and names what it
// waited for when it runs out.
StreamEnd runStream(sensors_poll_device_1* dev, const sensor_t* list, int count,
                    const StreamOptions& options);

// A sensor whose flush is answered through the module's poll, to wake it:
// the first of `preferred` (0 for none) that is not one-shot, else the first
// listed that is not; 0 when there is none.
int wakeableHandle(const sensor_t* list, int count, int preferred);

// Wakes the poll loop with a flush and waits for it to end; false (with the
// reason printed) when it did not end in kAnswerSeconds.
class ModulePoller;
bool stopPoller(ModulePoller& poller, sensors_poll_device_1* dev, int handle,
                const std::string& root);
