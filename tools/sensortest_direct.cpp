/*
 * Runs a direct report channel end to end: an ashmem region sized for the requested number of
 * events is registered with the module, the sensor is configured on that channel at a rate level,
 * and a forked child maps the same region read-only and follows it with DirectReportReader. The
 * parent keeps the module's poll loop running in a ModulePoller for the requested time, then stops
 * the report and the poller and closes its end of a pipe, which tells the child to drain and exit.
 * The child's exit status becomes the result, or -1 when the poller could not be stopped.
 */
#include "sensortest_direct.h"

#include <cutils/ashmem.h>
#include <cutils/native_handle.h>
#include <inttypes.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utils/SystemClock.h>


#include "DirectReportReader.h"
#include "sensortest_poller.h"
#include "sensortest_stream.h"

namespace {

// The nominal rates are labels for the printout only; unknown levels are still passed to the
// module, which may refuse them.
const char* levelName(int level) {
  switch (level) {
    case SENSOR_DIRECT_RATE_STOP: return "stop";
    case SENSOR_DIRECT_RATE_NORMAL: return "normal (nominal 50 Hz)";
    case SENSOR_DIRECT_RATE_FAST: return "fast (nominal 200 Hz)";
    case SENSOR_DIRECT_RATE_VERY_FAST: return "very fast (nominal 800 Hz)";
    default: return "out of range";
  }
}

// The reader process: maps the region itself and reports each second until
// the parent closes `done`. Exit 0 when it saw events, all whole and in order.
int readerMain(int fd, size_t size, int handle, int done) {
  // The child maps the inherited descriptor itself rather than using a parent's mapping, as a
  // client in another process would.
  void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    printf("  reader: cannot map the region: %s\n", strerror(errno));
    return 1;
  }
  DirectReportReader reader(view, size);
  const int64_t start = android::elapsedRealtimeNano();
  // A report line is printed once per second of reader time.
  int64_t nextLine = start + 1000000000;
  uint64_t atLastLine = 0, wrongSensor = 0;
  sensors_event_t e{}, last{};
  for (;;) {
    bool any = false;
    // Drains everything available before checking the clock, counting events whose handle differs
    // from the configured one.
    while (reader.next(&e)) {
      any = true;
      if (e.sensor != handle) ++wrongSensor;
      last = e;
    }
    const int64_t now = android::elapsedRealtimeNano();
    if (now >= nextLine) {
      // The counter column is the last consecutive counter seen: after counters 1..500 it prints
      // 500.
      printf("  reader %5.1fs  %6" PRIu64 " events/s  counter %-8u lost %-4" PRIu64
             " last [%9.4f %9.4f %9.4f]\n",
             static_cast<double>(now - start) / 1e9, reader.received() - atLastLine,
             reader.expectedCounter() - 1, reader.lost(), last.data[0], last.data[1], last.data[2]);
      fflush(stdout);
      atLastLine = reader.received();
      nextLine += 1000000000;
    }
    pollfd p{done, POLLIN, 0};
    // While events keep arriving the pipe is only checked, not waited on; when idle it waits 2 ms.
    // Once the parent closes the write end, poll reports a hangup and returns above zero.
    if (poll(&p, 1, any ? 0 : 2) > 0) break;  // the parent is finished
  }
  while (reader.next(&e)) last = e;
  printf("  reader: %" PRIu64 " events, counters 1..%u consecutive, %" PRIu64 " lost, %" PRIu64
         " copies read again after racing the writer, %" PRIu64 " of another sensor\n",
         reader.received(), reader.expectedCounter() - 1, reader.lost(), reader.retried(),
         wrongSensor);
  fflush(stdout);
  munmap(view, size);
  // Lost events do not fail the run; it fails only with no events at all or any event of another
  // sensor.
  return reader.received() > 0 && wrongSensor == 0 ? 0 : 1;
}

}  // namespace

int runDirect(sensors_poll_device_1* dev, const DirectOptions& options) {
  // The region holds exactly options.slots events; e.g. the default 256 gives 256 times
  // sizeof(sensors_event_t) bytes.
  const size_t size = options.slots * sizeof(sensors_event_t);
  const int fd = ashmem_create_region("sensortest direct", size);
  if (fd < 0) {
    fprintf(stderr, "sensortest: cannot create an ashmem region: %s\n", strerror(errno));
    return 1;
  }
  native_handle_t* handle = native_handle_create(1, 0);
  // The module gets a duplicate so fd stays open here for the child and the final close;
  // native_handle_delete frees only the handle structure, not its descriptor.
  handle->data[0] = dup(fd);  // the module takes this descriptor over
  const sensors_direct_mem_t mem{SENSOR_DIRECT_MEM_TYPE_ASHMEM, SENSOR_DIRECT_FMT_SENSORS_EVENT,
                                 size, handle};
  const int channel = dev->register_direct_channel(dev, &mem, -1);
  native_handle_delete(handle);
  // A positive channel id means success; zero or a negative value is a refusal.
  if (channel <= 0) {
    fprintf(stderr, "sensortest: the module refused the channel: %d\n", channel);
    close(fd);
    return 1;
  }
  printf("direct channel %d: ashmem, %zu bytes (%zu events)\n", channel, size, options.slots);
  const sensors_direct_cfg_t config{options.rateLevel};
  const int token = dev->config_direct_report(dev, options.handle, channel, &config);
  printf("sensor handle %d at rate level %d, %s: %s %d\n", options.handle, options.rateLevel,
         levelName(options.rateLevel), token > 0 ? "report token" : "refused with", token);
  if (token <= 0) {
    // Passing null memory with the channel id unregisters the channel.
    dev->register_direct_channel(dev, nullptr, channel);
    close(fd);
    return 1;
  }
  fflush(stdout);

  int done[2];
  if (pipe(done) != 0) return 1;
  const pid_t reader = fork();
  // The child closes its copy of the write end; otherwise its own copy would keep the pipe open
  // and it would never see the hangup.
  if (reader == 0) {
    close(done[1]);
    _exit(readerMain(fd, size, options.handle, done[0]));
  }
  close(done[0]);
  printf("reader: process %d, its own mapping of the region\n", static_cast<int>(reader));
  fflush(stdout);

  // The module's poll loop delivers the events; the framework's poll thread
  // does this on a handset. A flush of the sensor wakes it at the end.
  bool stopped;
  {
    ModulePoller poller(dev, false);
    usleep(static_cast<useconds_t>(options.seconds * 1e6));
    const sensors_direct_cfg_t stopConfig{SENSOR_DIRECT_RATE_STOP};
    // The report is stopped before the poller, so no new events are written while the poller is
    // being shut down.
    dev->config_direct_report(dev, options.handle, channel, &stopConfig);
    stopped = stopPoller(poller, dev, options.handle, options.root);
  }
  // Closed only after the poller is stopped, so the child's final drain sees every event the
  // module wrote.
  close(done[1]);
  int status = 1;
  // If waitpid fails, status stays 1, which WIFEXITED does not read as a normal exit, so the
  // result is 1.
  waitpid(reader, &status, 0);
  dev->register_direct_channel(dev, nullptr, channel);
  close(fd);
  // -1 overrides the child's result because the caller must not close the device while a thread
  // may still be in poll.
  if (!stopped) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
