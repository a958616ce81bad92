// Saving from two processes at once: every save that reports success leaves a
// whole file, none fails for the other's sake, and no temporary stays behind.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <paramvault/ParamUnit.h>

#include <fstream>
#include <iterator>
#include <set>

#include "fixture.h"

using namespace pvtest;

namespace {

const char* const kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band"><Category name="NB"/></CategoryType>
  </CategoryTypeList>
  <ParamUnit><Param name="gain" type="int"/><Param name="fir" type="int_array"/></ParamUnit>
</ParamUnitDesc>
)";

const char* const kData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree><Param path="" param_id="0"/></ParamTree>
  <ParamUnitPool><ParamUnit param_id="0"><Param name="gain" value="1"/><Param name="fir" value="0"/></ParamUnit></ParamUnitPool>
</AudioParam>
)";

constexpr const char* kSaveDir = "/data/vendor/audiohal/audio_param";

// The gain of the last unit of a saved file (the one the saving process set),
// or -1 when the file does not parse as a whole document.
int savedGain(const std::string& hostPath) {
  std::ifstream in(hostPath);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return -1;
  xmlFreeDoc(doc);
  const std::string key = "<Param name=\"gain\" value=\"";
  const size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : atoi(text.c_str() + at + key.size());
}

class SaveTest : public ParamVaultTest {
 protected:
  void SetUp() override {
    ParamVaultTest::SetUp();
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", kData);
  }
};

// A child process: a handle of its own without a watcher, gain `gain` and a
// long array (a large file) set, saved `times` times. Exit status: bit 0 a
// save failed, bit 1 a file read back after a successful save was not whole.
[[noreturn]] void saveRepeatedly(const std::string& file, int gain, int times) {
  static const char* dirs[] = {kVendorDir, nullptr};
  static AppHandle own;
  appHandleInit(&own);
  appHandleParseXml(&own, dirs, nullptr);
  AudioType* t = appHandleGetAudioTypeByName(&own, "Speech");
  if (t == nullptr) _exit(8);
  std::vector<int> fir(200 + gain % 7, gain);
  if (!audioTypeSetParamData(t, "Band,NB", audioTypeGetParamInfoByName(t, "fir"), fir.data(), fir.size()) ||
      !audioTypeSetParamData(t, "Band,NB", audioTypeGetParamInfoByName(t, "gain"), &gain, 0)) {
    _exit(8);
  }
  int status = 0;
  for (int i = 0; i < times; i++) {
    if (!audioTypeSaveAudioParamXml(t, kSaveDir, 0)) {
      status |= 1;
    } else if (savedGain(file) < 0) {
      status |= 2;
    }
  }
  appHandleUninit(&own);
  _exit(status);
}

TEST_F(SaveTest, TwoProcessesSavingOneTypeLeaveWholeFiles) {
  appSetDebugLevel(3);
  const std::string file = handset_->hostPath(std::string(kSaveDir) + "/Speech_AudioParam.xml");
  constexpr int kSaves = 200;
  const int gains[] = {111, 222};
  std::vector<pid_t> children;
  for (int gain : gains) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) saveRepeatedly(file, gain, kSaves);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: a save failed, 2: a saved file was not whole, 8: no set-up";
  }
  const int last = savedGain(file);
  EXPECT_TRUE(last == gains[0] || last == gains[1]) << last;
  // Only data files and the type's lock file stay.
  std::set<std::string> left;
  if (DIR* d = opendir(handset_->hostPath(kSaveDir).c_str())) {
    while (struct dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name.find(".lock") == std::string::npos) left.insert(name);
    }
    closedir(d);
  }
  EXPECT_EQ(std::set<std::string>{"Speech_AudioParam.xml"}, left);
}

}  // namespace
