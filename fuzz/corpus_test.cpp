// Replays the seed corpus of a fuzz target in every build (no libFuzzer).
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Each entry is read whole in binary and fed to the target, which must return 0; requiring at
// least one seed means an empty or wrong directory fails.
TEST(FuzzCorpus, EverySeedRuns) {
  DIR* d = opendir(KV_FUZZ_CORPUS);
  ASSERT_NE(nullptr, d);
  int seeds = 0;
  while (dirent* e = readdir(d)) {
    // Skips names starting with a dot, which covers . and .. as well as hidden files.
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string(KV_FUZZ_CORPUS) + "/" + e->d_name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        << e->d_name;
    seeds++;
  }
  closedir(d);
  EXPECT_GT(seeds, 0);
}
