// The watcher of the custom directory: every data file closed after writing
// (or renamed into place by a save) there is told to the change callbacks and
// reloaded. appHandleUninit stops it with appThreadExit and SIGUSR1: the
// watcher keeps SIGUSR1 blocked except while it waits in ppoll, so a signal
// sent at any moment ends its wait, now or at the next one - it is never lost.
// Set-up failures end the watcher, never the host process.
#include "Watcher.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <paramvault/AudioType.h>

#include <atomic>
#include <map>
#include <mutex>

#include "Log.h"
#include "SearchDirs.h"
#include "kv/path.h"

namespace {

constexpr unsigned kWatchMask = 0xefff;
constexpr unsigned kWatchGone = IN_DELETE_SELF | IN_UNMOUNT | IN_Q_OVERFLOW | IN_IGNORED;  // 0xe400
constexpr size_t kReadSize = 512;

bool exitRequested(AppHandle* h) { return __atomic_load_n(&h->appThreadExit, __ATOMIC_ACQUIRE) != 0; }

bool installSignalHandler() {
  struct sigaction action = {};
  action.sa_sigaction = signalHandler;
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: the signal ends the wait
  sigemptyset(&action.sa_mask);
  return sigaction(SIGUSR1, &action, nullptr) == 0;
}

// A one-shot reload thread: it says when its work is done, so the next
// switch-on joins it (and frees its stack) rather than the handle's stop.
struct ReloadRun {
  AppHandle* handle;
  pthread_t thread{};
  std::atomic<bool> finished{false};
};

void* runReload(void* arg) {
  auto* run = static_cast<ReloadRun*>(arg);
  reloadCustXmlThreadLoop(run->handle);
  run->finished.store(true, std::memory_order_release);
  return nullptr;
}

void joinRun(ReloadRun* run) {
  pthread_join(run->thread, nullptr);
  delete run;
}

// The reload threads of each handle not joined yet.
std::mutex gReloadLock;
std::multimap<AppHandle*, ReloadRun*> gReloadThreads;

// Joins the finished reload threads of `appHandle`. gReloadLock held.
void reapFinishedRuns(AppHandle* appHandle) {
  auto range = gReloadThreads.equal_range(appHandle);
  for (auto it = range.first; it != range.second;) {
    if (it->second->finished.load(std::memory_order_acquire)) {
      joinRun(it->second);
      it = gReloadThreads.erase(it);
    } else {
      ++it;
    }
  }
}

// Waits for `fd` to be readable (fd < 0: only for the timeout, in ms; -1:
// none) with SIGUSR1 let through. 1 readable, 0 timeout, -1 with errno.
int waitWithSignal(int fd, int timeoutMs) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigdelset(&mask, SIGUSR1);
  struct pollfd p = {fd, POLLIN, 0};
  struct timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  return ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, timeoutMs >= 0 ? &timeout : nullptr, &mask);
}

void onDataFileChanged(AppHandle* h, const char* name) {
  INFO_LOG("%s(), XML File chanegd (%s)\n", "appHandleThreadLoop", name);
  const std::string typeName = pvAudioTypeOfFileName(name);
  if (AudioType* type = appHandleGetAudioTypeByName(h, typeName.c_str())) {
    __atomic_store_n(&type->allowReload, 1, __ATOMIC_RELEASE);
  }
  appHandleNotifyAllCallbacks(h, typeName.c_str());
  appHandleReloadAudioType(h, typeName.c_str());
}

enum class WatchEnd { Exit, Remonitor, Failed };

// Reads and handles events until the watch must end.
WatchEnd followEvents(AppHandle* h, int fd) {
  alignas(struct inotify_event) char buffer[kReadSize];
  while (!exitRequested(h)) {
    INFO_LOG("%s(), inotify read waiting... (fd = %d)\n", "appHandleThreadLoop", fd);
    int ready = waitWithSignal(fd, -1);
    if (ready < 0) {
      if (errno == EINTR) {
        INFO_LOG("%s(), Got thread notify signal. sig = %d, info = %p, ucontext = %p\n", "signalHandler", SIGUSR1,
                 nullptr, nullptr);
        continue;
      }
      ERR_LOG("%s(), inotify read error!\n", "appHandleThreadLoop");
      return WatchEnd::Failed;
    }
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      if (exitRequested(h)) return WatchEnd::Exit;
      ERR_LOG("%s(), inotify read error!\n", "appHandleThreadLoop");
      return WatchEnd::Failed;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      if (event->mask & kWatchGone) {
        WARN_LOG("%s(), Got IN_DELETE_SELF|IN_UNMOUNT|IN_IGNORED event! set xmlCusDirReady with 0. (0x%x)",
                 "appHandleThreadLoop", event->mask);
        __atomic_store_n(&h->xmlCusDirReady, 0, __ATOMIC_RELEASE);
        INFO_LOG("%s(), remonitor = %d, remount inotify change!", "appHandleThreadLoop", 1);
        return WatchEnd::Remonitor;
      }
      if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        if (event->len == 0) continue;
        if (strstr(event->name, AUDIO_PARAM_XML_POSFIX) != nullptr) {
          onDataFileChanged(h, event->name);
        } else {
          INFO_LOG("%s(), File name's posfix is not AudioParam.xml (%s)\n", "appHandleThreadLoop", event->name);
        }
      } else {
        INFO_LOG("%s(), Not reload event! (0x%x)", "appHandleThreadLoop", event->mask);
      }
    }
  }
  return WatchEnd::Exit;
}

}  // namespace

extern "C" {

// Its only purpose is to end the watcher's wait; it logs nothing (nothing
// that may lock is safe in a signal handler).
void signalHandler(int sig, siginfo_t* info, void* ucontext) {
  (void)sig;
  (void)info;
  (void)ucontext;
}

void* appHandleThreadLoop(void* arg) {
  AppHandle* h = static_cast<AppHandle*>(arg);
  if (h->xmlCusDir == nullptr) {
    WARN_LOG("%s(), xmlCusDir is NULL, don't run the appHandleThreadLoop !!!", __FUNCTION__);
    return nullptr;
  }
  int remonitor = 0;
  while (!exitRequested(h)) {
    pvMakeDirs(h->xmlCusDir);
    if (remonitor && !installSignalHandler()) {
      ERR_LOG("%s(), sigaction fail", __FUNCTION__);
      break;
    }
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
      ERR_LOG("%s(), inotify_init failed !!!", __FUNCTION__);
      break;
    }
    __atomic_store_n(&h->inotifyFd, fd, __ATOMIC_RELEASE);
    INFO_LOG("%s(), Add inotify monitor path = %s, fd = %d, remonitor = %d\n", __FUNCTION__, h->xmlCusDir, fd,
             remonitor);
    int wd = -1;
    while (!exitRequested(h) && (wd = kv_inotify_add_watch(fd, h->xmlCusDir, kWatchMask)) < 0) {
      INFO_LOG("%s(), inotify_add_watch failed !!! try again...", __FUNCTION__);
      pvMakeDirs(h->xmlCusDir);
      waitWithSignal(-1, 1000);
    }
    WatchEnd end = WatchEnd::Exit;
    if (wd >= 0) {
      if (!__atomic_load_n(&h->xmlCusDirReady, __ATOMIC_ACQUIRE)) {
        appHandleReloadCustXml(h);
        __atomic_store_n(&h->xmlCusDirReady, 1, __ATOMIC_RELEASE);
      }
      end = followEvents(h, fd);
      inotify_rm_watch(fd, wd);
    }
    remonitor = end == WatchEnd::Remonitor ? 1 : 0;
    __atomic_store_n(&h->inotifyFd, -1, __ATOMIC_RELEASE);
    close(fd);
    INFO_LOG("%s(), close inotify handle %d, remonitor = %d\n", __FUNCTION__, fd, remonitor);
    if (end != WatchEnd::Remonitor) break;
  }
  INFO_LOG("%s(), appHandleThreadLoop exit\n", __FUNCTION__);
  return nullptr;
}

void* reloadCustXmlThreadLoop(void* arg) {
  AppHandle* h = static_cast<AppHandle*>(arg);
  if (h == nullptr) {
    ERR_LOG("%s(), AppHandle is NULL\n", __FUNCTION__);
    return nullptr;
  }
  while (__atomic_load_n(&h->inotifyFd, __ATOMIC_ACQUIRE) < 0) {
    if (exitRequested(h)) return nullptr;  // the handle is going: nothing to apply
    WARN_LOG("%s(), inotify not ready, waiting 1 sec...", __FUNCTION__);
    for (int i = 0; i < 10 && !exitRequested(h); i++) usleep(100000);
  }
  appHandleReloadCustXml(h);
  return nullptr;
}

void appHandleCustXmlEnableChanged(AppHandle* appHandle, int enable) {
  if (appHandle == nullptr) {
    ERR_LOG("%s(), AppHandle is NULL\n", __FUNCTION__);
    return;
  }
  __atomic_store_n(&appHandle->xmlChangedNotifyEnabled, enable == 1 ? 1 : 0, __ATOMIC_RELEASE);
  INFO_LOG("%s(), xmlChangedNotifyEnabled = %d\n", __FUNCTION__, enable == 1 ? 1 : 0);
  if (enable != 1) return;
  // Joinable: joined at the next switch-on once finished, or when the handle
  // stops; it never outlives the handle and its stack is not kept.
  std::lock_guard<std::mutex> guard(gReloadLock);
  reapFinishedRuns(appHandle);
  auto* run = new ReloadRun{appHandle};
  if (pthread_create(&run->thread, nullptr, runReload, run) != 0) {
    delete run;
    ERR_LOG("%s(), Create reload cust xml thread fail!\n", __FUNCTION__);
    return;
  }
  gReloadThreads.emplace(appHandle, run);
}

}  // extern "C"

int pvStartWatcher(AppHandle* appHandle) {
  if (appHandle->xmlCusDir == nullptr) return 1;  // nothing to watch
  if (!installSignalHandler()) {
    ERR_LOG("%s(), sigaction fail", "appHandleThreadLoop");
    return 0;
  }
  // The watcher starts with SIGUSR1 blocked; it lets it through only in its waits.
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old);
  __atomic_store_n(&appHandle->appThreadExit, 0, __ATOMIC_RELEASE);
  int rc = pthread_create(&appHandle->appThread, nullptr, appHandleThreadLoop, appHandle);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) {
    __atomic_store_n(&appHandle->appThreadExit, 1, __ATOMIC_RELEASE);
    return 0;
  }
  return 1;
}

void pvStopWatcher(AppHandle* appHandle) {
  const bool running = !__atomic_exchange_n(&appHandle->appThreadExit, 1, __ATOMIC_ACQ_REL);
  if (running) {
    INFO_LOG("%s(), Send signal to appThread\n", "appHandleUninit");
    pthread_kill(appHandle->appThread, SIGUSR1);
    INFO_LOG("%s(), Waiting inotify thread join...\n", "appHandleUninit");
    pthread_join(appHandle->appThread, nullptr);
    INFO_LOG("%s(), inotify thread joined\n", "appHandleUninit");
  }
  std::multimap<AppHandle*, ReloadRun*> mine;
  {
    std::lock_guard<std::mutex> guard(gReloadLock);
    auto range = gReloadThreads.equal_range(appHandle);
    mine.insert(range.first, range.second);
    gReloadThreads.erase(range.first, range.second);
  }
  for (auto& entry : mine) joinRun(entry.second);
  __atomic_store_n(&appHandle->inotifyFd, -1, __ATOMIC_RELEASE);
}
