// Concurrent first callers right after loading see complete, identical records.
#include <atomic>
#include <cstring>
#include <thread>

#include "fixture.h"

namespace camtest {
namespace {

// What one thread was served; after joining, each thread's copy is compared with the reference or
// with thread 0.
struct Served {
  std::vector<uint8_t> kind1, kind4, kind6, kind10;
  std::vector<FLICKER_PARA_T> flicker;
};

TEST_P(TuningLibraryTest, ConcurrentFirstCallersGetTheSameBytes) {
  constexpr int kThreads = 4;
  std::vector<Served> served(kThreads);
  // ready counts the started threads and go releases them together, so the process's first
  // requests race each other rather than running one after another.
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      Served& s = served[t];
      // The first request of the process goes through the instance.
      s.kind1 = lib_->record(1, sizeof(CAMERA_3A_RECORD_T));
      s.kind4 = lib_->record(4, sizeof(AE_EXPOSURE_TABLES_T));
      s.kind6 = lib_->record(6, kLensImageSize);
      s.kind10 = lib_->record(10, kFeatureImageSize);
      // flickerPara() is empty for libraries without the export, which leaves flicker empty and
      // matches the 0 expected below.
      if (auto fn = lib_->flickerPara()) {
        for (int mode = 0; mode < kFlickerModes; mode++) {
          for (int bin = 1; bin <= kFlickerBinRatios; bin++) {
            FLICKER_PARA_T out;
            memset(&out, 0, sizeof out);
            if (fn(mode, bin, &out) == 0) s.flicker.push_back(out);
          }
        }
      }
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  go.store(true);
  for (auto& th : threads) th.join();

  // A later request from this thread is the reference.
  const std::vector<uint8_t> kind1 = lib_->record(1, sizeof(CAMERA_3A_RECORD_T));
  const std::vector<uint8_t> kind4 = lib_->record(4, sizeof(AE_EXPOSURE_TABLES_T));
  // The reference is read after every thread has finished, so each racing first caller must match
  // the settled record byte for byte.
  ASSERT_EQ(sizeof(CAMERA_3A_RECORD_T), kind1.size());
  ASSERT_EQ(sizeof(AE_EXPOSURE_TABLES_T), kind4.size());
  for (int t = 0; t < kThreads; t++) {
    EXPECT_EQ(kind1, served[t].kind1) << "thread " << t;
    EXPECT_EQ(kind4, served[t].kind4) << "thread " << t;
    // Kinds 6 and 10 get no separate reference request; each thread is compared with thread 0
    // instead.
    EXPECT_EQ(served[0].kind6, served[t].kind6) << "thread " << t;
    EXPECT_EQ(served[0].kind10, served[t].kind10) << "thread " << t;
    ASSERT_EQ(served[0].flicker.size(), served[t].flicker.size());
    // 20 is every (mode, binRatio) pair succeeding for a library that exports flicker data;
    // libraries without the export have none.
    EXPECT_EQ(row().flicker ? 20u : 0u, served[t].flicker.size());
    for (size_t i = 0; i < served[t].flicker.size(); i++) {
      EXPECT_EQ(0, memcmp(&served[0].flicker[i], &served[t].flicker[i], sizeof(FLICKER_PARA_T)));
    }
  }
}

}  // namespace
}  // namespace camtest
