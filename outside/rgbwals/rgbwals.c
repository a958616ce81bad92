/* librgbwals stand-in: the sensor is the text file "/sys/class/rgbw_als/rgbw"
 * ("<r> <g> <b> <w>") of the handset. While enabled, a reader thread reads it
 * every 50 ms and hands each changed sample to the listener; when the file
 * goes away it tells the died listener and stops. */
#define _GNU_SOURCE
#include "rgbwals/rgbwals.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "kv/path.h"

#define SENSOR_PATH "/sys/class/rgbw_als/rgbw"
#define SAMPLE_PERIOD_NS 50000000L

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_wake = PTHREAD_COND_INITIALIZER;
static int g_initialised;
static int g_running;       /* the reader thread exists and is not joined */
static int g_stopRequested;
static pthread_t g_reader;
static pq_light_listener_t g_listener;
static void* g_listenerUser;
static pq_light_died_listener_t g_died;
static void* g_diedUser;

/* 1 with the four channels, 0 when the sensor is gone or unreadable. */
static int readSample(int out[4]) {
  int fd = kv_open(SENSOR_PATH, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  return sscanf(text, "%d %d %d %d", &out[0], &out[1], &out[2], &out[3]) == 4;
}

static void* readerMain(void* unused) {
  (void)unused;
  int last[4] = {0};
  int haveLast = 0;
  pthread_mutex_lock(&g_lock);
  while (!g_stopRequested) {
    pthread_mutex_unlock(&g_lock);
    int sample[4];
    int ok = readSample(sample);
    pthread_mutex_lock(&g_lock);
    if (g_stopRequested) break;
    if (!ok) {
      /* Gone: tell the owner and end; the next initialisation joins this thread. */
      g_initialised = 0;
      pq_light_died_listener_t died = g_died;
      void* user = g_diedUser;
      pthread_mutex_unlock(&g_lock);
      if (died) died(user, true);
      return NULL;
    }
    if (!haveLast || memcmp(sample, last, sizeof last) != 0) {
      memcpy(last, sample, sizeof last);
      haveLast = 1;
      pq_light_listener_t listener = g_listener;
      void* user = g_listenerUser;
      pthread_mutex_unlock(&g_lock);
      if (listener) listener(user, sample[0], sample[1], sample[2], sample[3]);
      pthread_mutex_lock(&g_lock);
      if (g_stopRequested) break;
    }
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += SAMPLE_PERIOD_NS;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    if (!g_stopRequested) pthread_cond_timedwait(&g_wake, &g_lock, &until);
  }
  pthread_mutex_unlock(&g_lock);
  return NULL;
}

/* Ends the reader thread and waits for it; g_lock not held. */
static void stopReader(void) {
  pthread_mutex_lock(&g_lock);
  if (!g_running) {
    pthread_mutex_unlock(&g_lock);
    return;
  }
  g_stopRequested = 1;
  pthread_cond_broadcast(&g_wake);
  pthread_t reader = g_reader;
  g_running = 0;
  pthread_mutex_unlock(&g_lock);
  if (!pthread_equal(reader, pthread_self())) pthread_join(reader, NULL);
  else pthread_detach(reader);
}

int pqLightSensorInit(void) {
  stopReader(); /* a reader of an earlier session, ended or not */
  int sample[4];
  int ok = readSample(sample);
  pthread_mutex_lock(&g_lock);
  g_initialised = ok;
  pthread_mutex_unlock(&g_lock);
  return ok ? 1 : 0;
}

void pqLightSensorDeInit(void) {
  stopReader();
  pthread_mutex_lock(&g_lock);
  g_initialised = 0;
  pthread_mutex_unlock(&g_lock);
}

int pqLightSensorEnable(int enable) {
  if (!enable) {
    stopReader();
    return 1;
  }
  pthread_mutex_lock(&g_lock);
  if (!g_initialised) {
    pthread_mutex_unlock(&g_lock);
    return 0;
  }
  int result = 1;
  if (!g_running) {
    g_stopRequested = 0;
    if (pthread_create(&g_reader, NULL, readerMain, NULL) == 0) {
      g_running = 1;
    } else {
      result = 0;
    }
  }
  pthread_mutex_unlock(&g_lock);
  return result;
}

void pqSetListener(pq_light_listener_t listener, void* user) {
  pthread_mutex_lock(&g_lock);
  g_listener = listener;
  g_listenerUser = user;
  pthread_mutex_unlock(&g_lock);
}

void pqSetDiedListener(pq_light_died_listener_t listener, void* user) {
  pthread_mutex_lock(&g_lock);
  g_died = listener;
  g_diedUser = user;
  pthread_mutex_unlock(&g_lock);
}
