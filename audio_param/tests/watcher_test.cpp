// The watcher of the custom directory: files written there by another
// process, a directory deleted and made again, a change saved through the
// text interface reaching a second handle in another process, and uninit
// ending the watcher promptly in every state.
#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include <paramvault/ParamUnit.h>

#include "fixture.h"

using namespace pvtest;
using namespace std::chrono_literals;

namespace {

const char* const kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB"/>
      <Category name="WB"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="gain" type="int"/>
  </ParamUnit>
</ParamUnitDesc>
)";

std::string dataWithGain(int gain) {
  return "<?xml version=\"1.0\"?>\n<AudioParam version=\"1.0\">\n  <ParamTree>\n"
         "    <Param path=\"\" param_id=\"0\"/>\n  </ParamTree>\n  <ParamUnitPool>\n"
         "    <ParamUnit param_id=\"0\">\n      <Param name=\"gain\" value=\"" +
         std::to_string(gain) + "\"/>\n    </ParamUnit>\n  </ParamUnitPool>\n</AudioParam>\n";
}

std::mutex gLock;
std::vector<std::string> gTold;
void record(AppHandle*, const char* name) {
  std::lock_guard<std::mutex> guard(gLock);
  gTold.push_back(name);
}

template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 10s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Whether thread `tid` of this process is asleep (blocked in a wait).
bool threadAsleep(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() &&
         (stat[paren + 2] == 'S' || stat[paren + 2] == 'D');
}

size_t threadCount() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (struct dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// The process's mapped address space in bytes, from its map (which an
// emulator shows as the program sees it).
size_t addressSpace() {
  std::ifstream in("/proc/self/maps");
  size_t total = 0;
  for (std::string line; std::getline(in, line);) {
    unsigned long long start = 0, end = 0;
    if (sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2) total += static_cast<size_t>(end - start);
  }
  return total;
}

// The gain of the instance, read as a tool reads it (under the type's lock).
std::string instanceGain() {
  char* text = utilNativeGetParam("Speech", "Band,NB", "gain");
  std::string out = text ? text : "";
  free(text);
  return out;
}

// The gain a data file gives the NB band: the unit of the band's tree entry,
// or of the default entry when the band has none; "" when there is none.
std::string bandGainInFile(const std::string& xml) {
  const std::regex entry(R"re(<Param path="([^"]*)" param_id="(\d+)")re");
  std::string unit, fallback;
  for (std::sregex_iterator it(xml.begin(), xml.end(), entry), end; it != end; ++it) {
    const std::string path = (*it)[1];
    if (path == "NB" || path == "Band,NB") unit = (*it)[2];
    if (path.empty()) fallback = (*it)[2];
  }
  if (unit.empty()) unit = fallback;
  std::smatch m;
  const std::regex value("<ParamUnit param_id=\"" + unit + "\"[^>]*>\\s*<Param name=\"gain\" value=\"([^\"]*)\"");
  return !unit.empty() && std::regex_search(xml, m, value) ? m[1].str() : "";
}

// A callback that reads a parameter while another thread registers a
// callback; what it saw is checked once the notification returned.
std::thread gRegistrar;
std::atomic<pid_t> gRegistrarTid{0};
std::future<std::string> gCallbackRead;
std::atomic<bool> gReadInTime{false};
void readingCallback(AppHandle* h, const char*) {
  gRegistrar = std::thread([h] {
    gRegistrarTid = static_cast<pid_t>(syscall(SYS_gettid));
    appHandleRegXmlChangedCb(h, record);
  });
  // Until the registration waits: for this notification to end, and (taken
  // in the wrong order) holding the handle lock.
  eventually([] {
    const pid_t tid = gRegistrarTid;
    return tid != 0 && threadAsleep(tid);
  });
  gCallbackRead = std::async(std::launch::async, instanceGain);
  gReadInTime = gCallbackRead.wait_for(10s) == std::future_status::ready;
}

class WatcherTest : public ParamVaultTest {
 protected:
  void SetUp() override {
    ParamVaultTest::SetUp();
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", dataWithGain(1));
    std::lock_guard<std::mutex> guard(gLock);
    gTold.clear();
  }
  // The gain of the instance, read as a tool reads it (under the type's lock).
  static std::string gain() { return instanceGain(); }
  static bool told(const std::string& name) {
    std::lock_guard<std::mutex> guard(gLock);
    return std::find(gTold.begin(), gTold.end(), name) != gTold.end();
  }
  // Writes a data file into the custom directory from another process.
  void writeFromAnotherProcess(const std::string& name, const std::string& content) {
    const std::string path = handset_->hostPath(std::string(kCustomDir) + name + "_AudioParam.xml");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FILE* f = fopen(path.c_str(), "w");
      if (f == nullptr) _exit(2);
      fwrite(content.data(), 1, content.size(), f);
      _exit(fclose(f) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  bool watching() {
    return eventually([] { return __atomic_load_n(&appHandleGetInstance()->xmlCusDirReady, __ATOMIC_ACQUIRE) == 1; });
  }
};

TEST_F(WatcherTest, AFileWrittenByAnotherProcessIsToldAndApplied) {
  AppHandle* h = instance();
  appHandleRegXmlChangedCb(h, record);
  ASSERT_TRUE(watching());
  ASSERT_EQ("1", gain());
  writeFromAnotherProcess("Speech", dataWithGain(42));
  EXPECT_TRUE(eventually([] { return gain() == "42"; })) << gain();
  EXPECT_TRUE(told("Speech"));
  // A type that is not loaded: the callbacks are told, the reload refuses it.
  writeFromAnotherProcess("Nothing", dataWithGain(3));
  EXPECT_TRUE(eventually([] { return told("Nothing"); }));
  EXPECT_TRUE(eventually([this] { return log_.count("Invalid AudioType name = Nothing") > 0; }));
  // Garbage keeps the data in force.
  writeFromAnotherProcess("Speech", "garbage");
  EXPECT_TRUE(eventually([this] { return log_.count("appHandleReloadAudioType(), Failed to parse") > 0; }));
  EXPECT_EQ("42", gain());
  appHandleUnregXmlChangedCb(h, record);
}

TEST_F(WatcherTest, ADeletedDirectoryIsWatchedAgain) {
  instance();
  ASSERT_TRUE(watching());
  std::filesystem::remove_all(handset_->hostPath(kCustomDir));
  EXPECT_TRUE(eventually([this] { return log_.count("remonitor = 1") > 0; }));
  ASSERT_TRUE(watching());
  writeFromAnotherProcess("Speech", dataWithGain(9));
  EXPECT_TRUE(eventually([] { return gain() == "9"; })) << gain();
}

// The watcher sees this handle's own save come into place; reading that file
// back must not undo a change made since.
TEST_F(WatcherTest, AChangeMadeAfterASaveSurvivesTheSavesReload) {
  AppHandle* h = instance();
  appHandleRegXmlChangedCb(h, record);
  ASSERT_TRUE(watching());
  ASSERT_EQ(1, utilNativeSetParam("Speech", "Band,NB", "gain", "10"));
  ASSERT_EQ(1, utilNativeSaveXml("Speech"));
  ASSERT_EQ(1, utilNativeSetParam("Speech", "Band,NB", "gain", "11"));
  ASSERT_TRUE(eventually([] { return told("Speech"); }));
  EXPECT_TRUE(eventually([this] { return log_.count("is the file this handle saved") > 0; }));
  EXPECT_EQ("11", gain());
  appHandleUnregXmlChangedCb(h, record);
}

// A tool rewrites the custom file in place after this handle saved it: the
// same file, new content. It is applied, not taken for the handle's own save.
TEST_F(WatcherTest, AnInPlaceRewriteAfterAnOwnSaveIsApplied) {
  AppHandle* h = instance();
  appHandleRegXmlChangedCb(h, record);
  ASSERT_TRUE(watching());
  ASSERT_EQ(1, utilNativeSetParam("Speech", "Band,NB", "gain", "10"));
  ASSERT_EQ(1, utilNativeSaveXml("Speech"));
  ASSERT_TRUE(eventually([this] { return log_.count("is the file this handle saved") > 0; }));
  const std::string path = handset_->hostPath(std::string(kCustomDir) + "Speech_AudioParam.xml");
  struct stat saved = {}, rewritten = {};
  ASSERT_EQ(0, stat(path.c_str(), &saved));
  writeFromAnotherProcess("Speech", dataWithGain(42));
  ASSERT_EQ(0, stat(path.c_str(), &rewritten));
  ASSERT_EQ(saved.st_ino, rewritten.st_ino) << "rewritten in place";
  EXPECT_TRUE(eventually([] { return gain() == "42"; })) << gain();
  appHandleUnregXmlChangedCb(h, record);
}

// A callback reads a parameter while another thread registers a callback:
// neither waits for the other for good, and the registration takes effect.
TEST_F(WatcherTest, ARegistrationDuringANotificationCompletes) {
  AppHandle* h = instance();
  appHandleRegXmlChangedCb(h, readingCallback);
  gRegistrarTid = 0;
  appHandleNotifyAllCallbacks(h, "Speech");
  gRegistrar.join();
  EXPECT_TRUE(gReadInTime) << "the callback's read waited for the registration";
  EXPECT_EQ("1", gCallbackRead.get());
  appHandleUnregXmlChangedCb(h, readingCallback);
  appHandleNotifyAllCallbacks(h, "Volume");
  EXPECT_TRUE(told("Volume")) << "the callback registered meanwhile is told";
  appHandleUnregXmlChangedCb(h, record);
}

// A change made through the text interface is saved, seen by the watcher of a
// second handle in another process, reloaded there and visible.
TEST_F(WatcherTest, ASavedChangeReachesAHandleInAnotherProcess) {
#if defined(__SANITIZE_THREAD__) || defined(KV_UNDER_EMULATOR)
  GTEST_SKIP() << "a forked child of a threaded process starts threads (its watcher) here, which TSan forbids "
                  "and qemu-user does not carry reliably; the host and ASan builds run this case";
#endif
  instance();
  ASSERT_TRUE(watching());
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    static const char* dirs[] = {kVendorDir, nullptr};
    static AppHandle own;
    appHandleInit(&own);
    if (!appHandleParseXml(&own, dirs, kCustomDir)) _exit(2);
    AudioType* t = appHandleGetAudioTypeByName(&own, "Speech");
    if (t == nullptr) _exit(3);
    auto value = [t] {
      audioTypeReadLock(t, "child");
      ParamUnit* u = audioTypeGetParamUnit(t, "Band,NB");
      Param* p = u ? paramUnitGetParamByName(u, "gain") : nullptr;
      int v = p ? *static_cast<const int*>(p->data) : -1;
      audioTypeUnlock(t);
      return v;
    };
    if (!eventually([] { return __atomic_load_n(&own.xmlCusDirReady, __ATOMIC_ACQUIRE) == 1; })) _exit(4);
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(5);
    const bool seen = eventually([&] { return value() == 77; });
    appHandleUninit(&own);
    _exit(seen ? 0 : 6);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  close(ready[0]);
  ASSERT_EQ(1, utilNativeSetParam("Speech", "Band,NB", "gain", "77"));
  ASSERT_EQ(1, utilNativeSaveXml("Speech"));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "2-5: the second handle did not start, 6: it never saw the change";
  EXPECT_EQ("77", gain());
}

// Readers query while a writer sets and saves and another process drops data
// files into the custom directory: every answer is a value that was set,
// dropped or shipped (no reader sees a unit being built), the file left last
// is the one in force, and TSan sees no race.
TEST_F(WatcherTest, ReadersSeeOnlyWholeValuesAndTheLastFileApplies) {
  instance();
  ASSERT_TRUE(watching());
  appSetDebugLevel(3);  // errors only: the readers would flood the log
  const std::string file = handset_->hostPath(kCustomDir) + "Speech_AudioParam.xml";
  pid_t dropper = fork();
  ASSERT_GE(dropper, 0);
  if (dropper == 0) {
    for (int i = 0; i < 40; i++) {
      const std::string content = dataWithGain(5000 + i);
      FILE* f = fopen(file.c_str(), "w");
      if (f == nullptr) _exit(2);
      fwrite(content.data(), 1, content.size(), f);
      fclose(f);
      usleep(20000);
    }
    _exit(0);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::mutex seenLock;
  std::set<std::string> seen;
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; r++) {
    readers.emplace_back([&] {
      while (!stop) {
        const std::string v = gain();
        std::lock_guard<std::mutex> guard(seenLock);
        seen.insert(v);
        reads++;
      }
    });
  }
  std::thread writer([&] {
    for (int i = 0; i < 30 && !stop; i++) {
      utilNativeSetParam("Speech", "Band,NB", "gain", std::to_string(100 + i).c_str());
      utilNativeSaveXml("Speech");
    }
  });
  int status = 0;
  ASSERT_EQ(dropper, waitpid(dropper, &status, 0));
  writer.join();
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(reads.load(), 0);
  std::set<std::string> valid = {"1"};
  for (int i = 0; i < 30; i++) valid.insert(std::to_string(100 + i));
  for (int i = 0; i < 40; i++) valid.insert(std::to_string(5000 + i));
  for (const std::string& v : seen) EXPECT_EQ(1u, valid.count(v)) << "read \"" << v << "\"";
  // Whoever wrote last, the file left is the data in force. A save by the
  // handle keeps the shared unit beside the one its sets made for the band,
  // so the file's answer is the unit its tree gives the band.
  std::ifstream in(file);
  const std::string last((std::istreambuf_iterator<char>(in)), {});
  const std::string lastGain = bandGainInFile(last);
  ASSERT_FALSE(lastGain.empty()) << last;
  EXPECT_TRUE(eventually([&] { return gain() == lastGain; })) << gain() << " in force, " << lastGain << " in the file";
  // A file dropped over the one the handle last saved is applied too.
  writeFromAnotherProcess("Speech", dataWithGain(6000));
  EXPECT_TRUE(eventually([] { return gain() == "6000"; })) << gain();
}

// uninit ends the watcher promptly: blocked in its wait, and still retrying a
// directory it can never watch.
TEST_F(WatcherTest, UninitEndsTheWatcherInEveryState) {
  ASSERT_TRUE(handset_->writeFile("/data/plainfile", "x"));
  struct Case {
    const char* name;
    const char* customDir;
  } cases[] = {{"waiting for events", kCustomDir}, {"retrying an impossible directory", "/data/plainfile/cus"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const char* dirs[] = {kVendorDir, nullptr};
    auto h = std::make_unique<AppHandle>();
    appHandleInit(h.get());
    ASSERT_EQ(1, appHandleParseXml(h.get(), dirs, c.customDir));
    std::this_thread::sleep_for(200ms);  // into its wait or its retries
    auto done = std::async(std::launch::async, [&] { return appHandleUninit(h.get()); });
    ASSERT_EQ(std::future_status::ready, done.wait_for(10s)) << "uninit hangs";
    EXPECT_EQ(1, done.get());
  }
  // Without a custom directory no watcher starts, and uninit is immediate.
  static const char* dirs[] = {kVendorDir, nullptr};
  AppHandle plain;
  appHandleInit(&plain);
  ASSERT_EQ(1, appHandleParseXml(&plain, dirs, nullptr));
  EXPECT_EQ(1, plain.appThreadExit);
  EXPECT_EQ(1, appHandleUninit(&plain));
}

// Custom files switched back on: a one-shot thread applies every custom file;
// it never outlives the handle. Switched off, a file written there is
// reloaded from the read-only directories and no callback is told.
TEST_F(WatcherTest, SwitchingCustomFilesOnAppliesThem) {
  AppHandle* h = instance();
  ASSERT_TRUE(watching());
  appHandleRegXmlChangedCb(h, record);
  appHandleCustXmlEnableChanged(h, 0);
  writeFromAnotherProcess("Speech", dataWithGain(5));
  // Reloaded from the read-only directories: the custom file is ignored.
  EXPECT_TRUE(eventually([this] { return log_.count("appHandleReloadAudioType(), Load xml file successfully.") > 0; }));
  EXPECT_EQ("1", gain());
  EXPECT_FALSE(told("Speech")) << "a callback ran while custom files were off";
  appHandleCustXmlEnableChanged(h, 1);
  EXPECT_TRUE(eventually([] { return gain() == "5"; })) << gain();
  EXPECT_TRUE(eventually([] { return told("Speech"); }));
  appHandleUnregXmlChangedCb(h, record);
}

// Each switch-on starts a one-shot thread; a finished one gives its stack
// back at the next switch-on at the latest, so switch-ons do not add up.
TEST_F(WatcherTest, RepeatedSwitchOnsKeepTheProcessSizeFlat) {
  AppHandle* h = instance();
  ASSERT_TRUE(watching());
  appSetDebugLevel(3);
  size_t stack = 0;
  pthread_attr_t attr;
  ASSERT_EQ(0, pthread_getattr_default_np(&attr));
  pthread_attr_getstacksize(&attr, &stack);
  pthread_attr_destroy(&attr);
  if (stack == 0) stack = 1 << 20;
  const size_t threads = threadCount();
  auto switchOn = [&] {
    appHandleCustXmlEnableChanged(h, 1);
    return eventually([&] { return threadCount() == threads; });  // the reload thread has ended
  };
  ASSERT_TRUE(switchOn());
  const size_t before = addressSpace();
  constexpr int kSwitchOns = 40;
  for (int i = 0; i < kSwitchOns; i++) ASSERT_TRUE(switchOn());
  const size_t after = addressSpace();
  const size_t grown = after > before ? after - before : 0;
  EXPECT_LT(grown, 4 * stack) << kSwitchOns << " switch-ons grew the address space by " << grown / 1024
                              << " KiB (a thread stack is " << stack / 1024 << " KiB)";
}

}  // namespace
