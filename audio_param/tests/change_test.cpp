// Changing data: copy on write over shared units, unit copy, the dirty flag,
// saving in both modes (byte for byte) and a save that cannot be written,
// the change callbacks and reloads that keep the data in force when a file
// is bad.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <paramvault/ParamUnit.h>

#include "fixture.h"

using namespace pvtest;

namespace {

const char* const kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB"/>
      <Category name="WB"/>
    </CategoryType>
    <CategoryType name="Profile">
      <Category name="Normal"/>
      <Category name="HAC"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="gain" type="int"/>
    <Param name="coef" type="ushort_array">
      <Field name="mode" array_index="1" bit="0,3"/>
    </Param>
  </ParamUnit>
</ParamUnitDesc>
)";

// Unit 7 is shared by two paths; "WB,HAC" resolves by widening to "WB".
const char* const kData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="NB,Normal" param_id="7"/>
    <Param path="NB,HAC" param_id="7"/>
    <Param path="WB" param_id="2"/>
    <Param path="" param_id="0"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="gain" value="0"/>
      <Param name="coef" value="0x0,0x0"/>
    </ParamUnit>
    <ParamUnit param_id="2">
      <Param name="gain" value="2"/>
      <Param name="coef" value="0x20,0x22"/>
    </ParamUnit>
    <ParamUnit param_id="7">
      <Param name="gain" value="7"/>
      <Param name="coef" value="0x70,0xf7"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

class ChangeTest : public ParamVaultTest {
 protected:
  AudioType* load(const char* data = kData) {
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", data);
    AudioType* t = appHandleGetAudioTypeByName(instance(), "Speech");
    EXPECT_NE(nullptr, t);
    return t;
  }
  static ParamUnit* unitById(AudioType* t, int id) {
    ParamUnit* u = nullptr;
    HASH_FIND_INT(t->paramUnitHash, &id, u);
    return u;
  }
  static ParamUnit* unitOf(AudioType* t, const char* path) { return audioTypeGetParamUnit(t, path); }
  static int gain(AudioType* t, const char* path) {
    ParamUnit* u = unitOf(t, path);
    Param* p = u ? paramUnitGetParamByName(u, "gain") : nullptr;
    return p ? *static_cast<const int*>(p->data) : -1;
  }
  static int setGain(AudioType* t, const char* path, int value) {
    return audioTypeSetParamData(t, path, audioTypeGetParamInfoByName(t, "gain"), &value, 0);
  }
  std::string file(const std::string& handsetPath) {
    std::ifstream in(handset_->hostPath(handsetPath));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ChangeTest, ASetChangesOnlyThePathItNames) {
  AudioType* t = load();
  ASSERT_EQ(2, unitById(t, 7)->refCount);
  EXPECT_EQ(0, t->dirty);
  ASSERT_EQ(1, setGain(t, "Band,NB,Profile,Normal", 70));
  ParamUnit* own = unitOf(t, "Band,NB,Profile,Normal");
  EXPECT_NE(7, own->paramId) << "a shared unit is copied";
  EXPECT_EQ(1, own->refCount);
  EXPECT_EQ(70, gain(t, "Band,NB,Profile,Normal"));
  EXPECT_EQ(7, gain(t, "Band,NB,Profile,HAC")) << "the other path keeps the old value";
  EXPECT_EQ(1, unitById(t, 7)->refCount);
  EXPECT_EQ(1, t->dirty);
  // Now only one path uses unit 7: a set changes it in place.
  ASSERT_EQ(1, setGain(t, "Band,NB,Profile,HAC", 71));
  EXPECT_EQ(7, unitOf(t, "Band,NB,Profile,HAC")->paramId);
  EXPECT_EQ(71, gain(t, "Band,NB,Profile,HAC"));
  // A path that resolved by widening gets an entry of its own.
  ASSERT_EQ(1, setGain(t, "Band,WB,Profile,HAC", 99));
  EXPECT_EQ(99, gain(t, "Band,WB,Profile,HAC"));
  EXPECT_EQ(2, gain(t, "Band,WB,Profile,Normal")) << "still the WB unit";
  ParamTree* entry = nullptr;
  HASH_FIND_STR(t->paramTreeHash, "WB,HAC", entry);
  EXPECT_NE(nullptr, entry);
}

TEST_F(ChangeTest, AFieldSetChangesOnlyItsBits) {
  AudioType* t = load();
  FieldInfo* mode = paramInfoGetFieldInfoByName(audioTypeGetParamInfoByName(t, "coef"), "mode");
  ASSERT_EQ(1, audioTypeSetFieldData(t, "Band,NB,Profile,Normal", mode, 0x5));
  ParamUnit* u = unitOf(t, "Band,NB,Profile,Normal");
  const auto* coef = static_cast<const uint16_t*>(paramUnitGetParamByName(u, "coef")->data);
  EXPECT_EQ(0x70, coef[0]);
  EXPECT_EQ(0xf5, coef[1]);
  unsigned v = 0;
  ASSERT_EQ(1, paramUnitGetFieldVal(unitOf(t, "Band,NB,Profile,HAC"), "coef", "mode", &v));
  EXPECT_EQ(0x7u, v) << "the path sharing the old unit keeps its bits";
}

TEST_F(ChangeTest, RefusalsChangeNothing) {
  AudioType* t = load();
  ParamInfo* g = audioTypeGetParamInfoByName(t, "gain");
  int v = 5;
  EXPECT_EQ(0, audioTypeSetParamData(nullptr, "Band,NB", g, &v, 0));
  EXPECT_EQ(0, audioTypeSetParamData(t, nullptr, g, &v, 0));
  EXPECT_EQ(0, audioTypeSetParamData(t, "Band,NB", nullptr, &v, 0));
  EXPECT_EQ(0, audioTypeSetFieldData(t, "Band,NB", nullptr, 1));
  EXPECT_EQ(0, t->dirty);
  EXPECT_EQ(7, gain(t, "Band,NB,Profile,Normal"));
}

// A set that fails once the shared unit was copied leaves the tables as they
// were: no extra unit, the paths still share theirs.
TEST_F(ChangeTest, AFailedSetLeavesTheTablesAsTheyWere) {
  AudioType* t = load();
  ParamInfo* g = audioTypeGetParamInfoByName(t, "gain");
  const unsigned units = HASH_COUNT(t->paramUnitHash);
  const unsigned entries = HASH_COUNT(t->paramTreeHash);
  for (const char* path : {"Band,NB,Profile,Normal", "Band,WB,Profile,HAC"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(0, audioTypeSetParamData(t, path, g, nullptr, 0));
    EXPECT_EQ(units, HASH_COUNT(t->paramUnitHash));
    EXPECT_EQ(entries, HASH_COUNT(t->paramTreeHash));
  }
  EXPECT_EQ(2, unitById(t, 7)->refCount);
  EXPECT_EQ(7, unitOf(t, "Band,NB,Profile,Normal")->paramId);
  EXPECT_EQ(0, t->dirty);
}

TEST_F(ChangeTest, CopyMakesTheDestinationShareTheSource) {
  AudioType* t = load();
  ASSERT_EQ(1, setGain(t, "Band,NB,Profile,Normal", 70));  // NB,Normal now has a unit of its own
  const int own = unitOf(t, "Band,NB,Profile,Normal")->paramId;
  ASSERT_EQ(1, audioTypeParamUnitCopy(t, "Band,WB", "Band,NB,Profile,Normal"));
  EXPECT_EQ(nullptr, unitById(t, own)) << "a unit no path uses is released";
  EXPECT_EQ(2, gain(t, "Band,NB,Profile,Normal"));
  EXPECT_EQ(2, unitById(t, 2)->refCount);
  // A destination that already shares the source unit stays as it is.
  ASSERT_EQ(1, audioTypeParamUnitCopy(t, "Band,WB,Profile,HAC", "Band,WB"));
  EXPECT_EQ(2, unitById(t, 2)->refCount);
  EXPECT_EQ(2, gain(t, "Band,WB"));
  EXPECT_EQ(1, audioTypeParamUnitCopy(t, "Band,WB", "Band,WB"));
}

// The saved file, byte for byte, in both modes; clearDirty decides the flag.
TEST_F(ChangeTest, SaveWritesTheTreeAndUnits) {
  AudioType* t = load();
  ASSERT_EQ(1, setGain(t, "Band,NB,Profile,Normal", 70));
  ASSERT_EQ(1, audioTypeSaveAudioParamXml(t, "/data/save", 0));
  EXPECT_EQ(1, t->dirty);
  EXPECT_EQ(R"(<?xml version="1.0" encoding="UTF-8"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="NB,Normal" param_id="1"/>
    <Param path="NB,HAC" param_id="7"/>
    <Param path="WB" param_id="2"/>
    <Param path="" param_id="0"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="gain" value="0"/>
      <Param name="coef" value="0x0,0x0"/>
    </ParamUnit>
    <ParamUnit param_id="2">
      <Param name="gain" value="2"/>
      <Param name="coef" value="0x20,0x22"/>
    </ParamUnit>
    <ParamUnit param_id="7">
      <Param name="gain" value="7"/>
      <Param name="coef" value="0x70,0xF7"/>
    </ParamUnit>
    <ParamUnit param_id="1">
      <Param name="gain" value="70"/>
      <Param name="coef" value="0x70,0xF7"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)",
            file("/data/save/Speech_AudioParam.xml"));

  instance()->saveFullTree = 1;
  ASSERT_EQ(1, audioTypeSaveAudioParamXml(t, "/data/full", 1));
  EXPECT_EQ(0, t->dirty);
  // The empty path, then every combination in order, each with a unit of its
  // own holding what the path resolves to (shared units written per path).
  EXPECT_EQ(R"(<?xml version="1.0" encoding="UTF-8"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="" param_id="0"/>
    <Param path="NB,Normal" param_id="1"/>
    <Param path="NB,HAC" param_id="2"/>
    <Param path="WB,Normal" param_id="3"/>
    <Param path="WB,HAC" param_id="4"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0" path_desc="">
      <Param name="gain" value="0"/>
      <Param name="coef" value="0x0,0x0"/>
    </ParamUnit>
    <ParamUnit param_id="1" path_desc="NB,Normal">
      <Param name="gain" value="70"/>
      <Param name="coef" value="0x70,0xF7"/>
    </ParamUnit>
    <ParamUnit param_id="2" path_desc="NB,HAC">
      <Param name="gain" value="7"/>
      <Param name="coef" value="0x70,0xF7"/>
    </ParamUnit>
    <ParamUnit param_id="3" path_desc="WB,Normal">
      <Param name="gain" value="2"/>
      <Param name="coef" value="0x20,0x22"/>
    </ParamUnit>
    <ParamUnit param_id="4" path_desc="WB,HAC">
      <Param name="gain" value="2"/>
      <Param name="coef" value="0x20,0x22"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)",
            file("/data/full/Speech_AudioParam.xml"));
  instance()->saveFullTree = 0;
}

// A save that cannot be written (the file size limit stands for a full disk)
// leaves the previous file whole and the type dirty.
TEST_F(ChangeTest, AFailedSaveKeepsThePreviousFile) {
  AudioType* t = load();
  ASSERT_EQ(1, audioTypeSaveAudioParamXml(t, "/data/save", 1));
  const std::string before = file("/data/save/Speech_AudioParam.xml");
  ASSERT_EQ(1, setGain(t, "Band,NB,Profile,Normal", 70));
  struct rlimit old;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  struct rlimit tiny = old;
  tiny.rlim_cur = 64;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tiny));
  const int result = audioTypeSaveAudioParamXml(t, "/data/save", 1);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(0, result);
  EXPECT_EQ(1, t->dirty);
  EXPECT_EQ(before, file("/data/save/Speech_AudioParam.xml"));
  // No temporary stays: only the data file and the type's lock file.
  std::vector<std::string> left;
  if (DIR* d = opendir(handset_->hostPath("/data/save").c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) left.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{".Speech_AudioParam.lock", "Speech_AudioParam.xml"}), left);
}

std::vector<std::string>* gCalls;
void first(AppHandle*, const char* name) { gCalls->push_back(std::string("first:") + name); }
void second(AppHandle*, const char* name) { gCalls->push_back(std::string("second:") + name); }

TEST_F(ChangeTest, CallbacksAreToldInRegistrationOrder) {
  load();
  AppHandle* h = instance();
  std::vector<std::string> calls;
  gCalls = &calls;
  appHandleRegXmlChangedCb(h, first);
  appHandleRegXmlChangedCb(h, second);
  appHandleRegXmlChangedCb(h, first);  // already there: ignored
  // Atomic: the instance's watcher reads the flag.
  __atomic_store_n(&h->xmlChangedNotifyEnabled, 1, __ATOMIC_RELEASE);
  appHandleNotifyAllCallbacks(h, "Speech");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:Speech", "second:Speech"}));
  appHandleUnregXmlChangedCb(h, first);
  appHandleUnregXmlChangedCb(h, first);  // unknown now: nothing
  calls.clear();
  appHandleNotifyAllCallbacks(h, "Other");
  EXPECT_EQ(calls, (std::vector<std::string>{"second:Other"}));
  __atomic_store_n(&h->xmlChangedNotifyEnabled, 0, __ATOMIC_RELEASE);
  calls.clear();
  appHandleNotifyAllCallbacks(h, "Speech");
  EXPECT_TRUE(calls.empty());
  appHandleUnregXmlChangedCb(h, second);
}

// A reload applies a good file; a bad one, or one that parses but would leave
// paths without an answer, keeps the data in force (the last good answers). The files
// go to the vendor directory, which the handle's watcher does not watch, so
// only the test's own calls reload.
TEST_F(ChangeTest, AReloadKeepsTheDataWhenTheFileIsBad) {
  AudioType* t = load();
  AppHandle* h = instance();
  // kData with the first `from` replaced by `to`.
  auto with = [](const std::string& from, const std::string& to) {
    std::string text = kData;
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string content;
    int result;
    int gainAfter;
  } cases[] = {
      {"garbage", "not xml at all", 0, 7},
      {"a file without units", "<?xml version=\"1.0\"?>\n<AudioParam version=\"1.0\"><ParamTree>"
                               "<Param path=\"\" param_id=\"0\"/></ParamTree></AudioParam>\n",
       0, 7},
      {"a tree entry naming a missing unit", with("<Param path=\"NB,HAC\" param_id=\"7\"/>",
                                                   "<Param path=\"NB,HAC\" param_id=\"9\"/>"), 0, 7},
      {"an empty unit", with("<Param name=\"gain\" value=\"7\"/>\n      <Param name=\"coef\" value=\"0x70,0xf7\"/>", ""),
       0, 7},
      {"an invalid unit id", with("<ParamUnit param_id=\"7\">", "<ParamUnit param_id=\"x7\">"), 0, 7},
      {"a good file", with("value=\"7\"", "value=\"77\""), 1, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    __atomic_store_n(&h->xmlChangedNotifyEnabled, 1, __ATOMIC_RELEASE);
    writeData(kVendorDir, "Speech", c.content);
    __atomic_store_n(&t->allowReload, 1, __ATOMIC_RELEASE);
    EXPECT_EQ(c.result, appHandleReloadAudioType(h, "Speech"));
    EXPECT_EQ(c.gainAfter, gain(t, "Band,NB,Profile,Normal"));
    EXPECT_EQ(c.gainAfter, gain(t, "Band,NB,Profile,HAC"));
  }
  EXPECT_EQ(0, appHandleReloadAudioType(h, "Nothing"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "appHandleReloadAudioType(), Invalid AudioType name = Nothing\n"));
  // Nothing to do once reloaded.
  EXPECT_EQ(1, appHandleReloadAudioType(h, "Speech"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag, "appHandleReloadAudioType(), AudioType is already reloaded!\n"));
}

}  // namespace
