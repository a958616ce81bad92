// Loading the files of one audio type: versions, fallback from a broken custom
// file, the load stages and the type record.
#include "fixture.h"

using namespace pvtest;
using ::testing::ElementsAre;

namespace {

// Looks a type up by name in the handle that instance() gives; every test below writes its files
// before the first call.
class AudioTypeTest : public ParamVaultTest {
 protected:
  AudioType* load(const char* name) {
    return appHandleGetAudioTypeByName(instance(), name);
  }
};

// Holds one version pair per case. accepted means no load-failed warning is expected; error, when
// set, is the exact refusal line expected in the error log.
struct VersionCase {
  const char* descVer;
  const char* dataVer;
  bool accepted;
  const char* error;  // the refusal, or null
};

class VersionCheck : public AudioTypeTest, public ::testing::WithParamInterface<VersionCase> {};

// A refused Speech stays listed and must not stop Volume from loading; the failure warning is
// expected exactly when the case is not accepted.
TEST_P(VersionCheck, MajorNewerThanSupportedIsRefused) {
  const VersionCase& c = GetParam();
  writeDesc(kVendorDir, "Speech", descXml(c.descVer, "Speech"));
  writeData(kVendorDir, "Speech", dataXml(c.dataVer));
  writeType(kVendorDir, "Volume");
  AudioType* speech = load("Speech");
  ASSERT_NE(nullptr, speech);  // a refused type stays listed
  EXPECT_NE(nullptr, load("Volume"));
  bool failed = log_.contains(ANDROID_LOG_WARN, kTag,
                              "appHandleLoadAllAudioTypeXml(), Load audio type XML failed. (Speech)\n");
  EXPECT_EQ(!c.accepted, failed);
  if (c.error != nullptr) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.error));
  }
  // Nothing of a refused type survives loading.
  EXPECT_EQ(nullptr, speech->audioParamDoc);
  EXPECT_EQ(nullptr, speech->paramUnitDescDoc);
}

// Only the major number is compared with the supported 1. "1.7" and "1.99" pass, "0.9" passes as a
// lower major, and "2.0" and "3.1" are refused. The messages show how text is read: "2.x" and "2."
// print as 2.0, so an unreadable minor becomes 0. "1.x" and a bare "1" count as major 1.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCheck,
    ::testing::Values(
        VersionCase{"1.0", "1.0", true, nullptr}, VersionCase{"1.7", "1.0", true, nullptr},
        VersionCase{"0.9", "0.9", true, nullptr}, VersionCase{"1.0", "1.99", true, nullptr},
        VersionCase{"2.0", "1.0", false,
                    "audioTypeIsDeviceSupportedXmlVer(), Speech AudioType XML ParamUnitDesc's maj version "
                    "is not support! XML ver (2.0) != AppLib support ver (1.0)\n"},
        VersionCase{"1.0", "3.1", false,
                    "audioTypeIsDeviceSupportedXmlVer(), Speech AudioType XML AudioParam maj's version is "
                    "not support! XML ver (3.1) != AppLib support ver (1.0)\n"},
        // The description is checked first.
        VersionCase{"2.0", "2.0", false,
                    "audioTypeIsDeviceSupportedXmlVer(), Speech AudioType XML ParamUnitDesc's maj version "
                    "is not support! XML ver (2.0) != AppLib support ver (1.0)\n"},
        // A major beyond int is too new, not wrapped round.
        VersionCase{"99999999999999999999.0", "1.0", false, nullptr},
        // A major without a readable minor is still that major.
        VersionCase{"2.x", "1.0", false,
                    "audioTypeIsDeviceSupportedXmlVer(), Speech AudioType XML ParamUnitDesc's maj version "
                    "is not support! XML ver (2.0) != AppLib support ver (1.0)\n"},
        VersionCase{"1.0", "2.", false,
                    "audioTypeIsDeviceSupportedXmlVer(), Speech AudioType XML AudioParam maj's version is "
                    "not support! XML ver (2.0) != AppLib support ver (1.0)\n"},
        VersionCase{"1.x", "1", true, nullptr}));

// Empty version attributes fall back to 1.0 for both files, with an info message each. Since 1 is
// supported, the type loads without the failure warning.
TEST_F(AudioTypeTest, MissingVersionsReadAsOneZero) {
  writeDesc(kVendorDir, "Speech", descXml("", "Speech"));
  writeData(kVendorDir, "Speech", dataXml(""));
  AudioType* t = load("Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1, t->paramUnitDescVerMaj);
  EXPECT_EQ(0, t->paramUnitDescVerMin);
  EXPECT_EQ(1, t->audioParamVerMaj);
  EXPECT_EQ(0, t->audioParamVerMin);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "audioTypeParseXmlVer(), Cannot parse paramUnitDesc xml version (set as default ver = 1.0)\n"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "audioTypeParseXmlVer(), Cannot parse audioParam xml version (set as default ver = 1.0)\n"));
  EXPECT_FALSE(log_.contains(ANDROID_LOG_WARN, kTag,
                             "appHandleLoadAllAudioTypeXml(), Load audio type XML failed. (Speech)\n"));
}

// "1.3" gives description minor 3 and "1.4" gives data minor 4. The tab name is the second descXml
// argument, and the record points back at its handle.
TEST_F(AudioTypeTest, TabNameAndVersionsOfTheFiles) {
  writeDesc(kVendorDir, "Speech", descXml("1.3", "Speech tuning"));
  writeData(kVendorDir, "Speech", dataXml("1.4"));
  AudioType* t = load("Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("Speech tuning", t->tabName);
  EXPECT_EQ(3, t->paramUnitDescVerMin);
  EXPECT_EQ(4, t->audioParamVerMin);
  EXPECT_EQ(instance(), t->appHandle);
  // Documents are freed when loading ends.
  EXPECT_EQ(nullptr, t->audioParamDoc);
  EXPECT_EQ(nullptr, t->paramUnitDescDoc);
}

// The custom data file stops after its opening tags, so parsing it fails. Loading logs the custom
// path, warns, and reads the vendor file instead, whose "1.2" gives minor 2 rather than the custom
// 9.
TEST_F(AudioTypeTest, BrokenCustomFileFallsBackToShippedFile) {
  writeType(kVendorDir, "Speech", "vendor", "1.2");
  writeData(kCustomDir, "Speech", "<AudioParam version=\"1.9\"><ParamTree>");
  AudioType* t = load("Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(2, t->audioParamVerMin);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "appHandleLoadAudioTypeXml(), Failed to parse "
                            "/data/vendor/audiohal/audio_param//Speech_AudioParam.xml\n"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag,
                            "appHandleLoadAudioTypeXml(), Trying to load preload "
                            "/vendor/etc/audio_param//Speech_AudioParam.xml file instead of broken XML file!\n"));
}

// With no custom copy, the same vendor path fails twice, as the regular file and again as its
// fallback, before the type is given up; Volume still loads.
TEST_F(AudioTypeTest, BrokenShippedFileIsTriedTwiceThenLeftOut) {
  writeDesc(kVendorDir, "Speech", descXml("1.0"));
  writeData(kVendorDir, "Speech", "not xml at all");
  writeType(kVendorDir, "Volume");
  ASSERT_NE(nullptr, load("Speech"));
  EXPECT_EQ(2u, log_.count("Failed to parse /vendor/etc/audio_param//Speech_AudioParam.xml"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag,
                            "appHandleLoadAllAudioTypeXml(), Load audio type XML failed. (Speech)\n"));
  EXPECT_NE(nullptr, load("Volume"));
}

// Each case holds one container layout: the description and data texts, plus the single stage
// message expected, if any.
struct StageCase {
  const char* what;
  std::string desc;
  std::string data;
  const char* error;  // the stage message, or null for a silent stop or success
  bool stops;
};

class Stage1 : public AudioTypeTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(Stage1, ContainersChecked) {
  const StageCase& c = GetParam();
  writeDesc(kVendorDir, "Speech", c.desc);
  writeData(kVendorDir, "Speech", c.data);
  ASSERT_NE(nullptr, load("Speech")) << c.what;
  // Both missing-element messages are summed, so one count covers all three stages.
  size_t errors = log_.count("No paramUnit element found!") + log_.count("No param element found!");
  if (c.error != nullptr) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.error)) << c.what;
    EXPECT_EQ(1u, errors) << c.what;  // stage 1 stops at the first failing step
  } else {
    EXPECT_EQ(0u, errors) << c.what;
  }
}

// Built at namespace scope so that the case list below can copy the same complete texts into
// several cases.
const std::string kDesc = descXml("1.0");
const std::string kData = dataXml("1.0");

// Each incomplete case removes one container. Without ParamUnit in the description, the
// description-side stage reports it. Without ParamUnitPool or ParamTree in the data file, that
// file's own stage does. An empty CategoryTypeList with an empty ParamUnit logs neither message.
INSTANTIATE_TEST_SUITE_P(
    Containers, Stage1,
    ::testing::Values(
        StageCase{"complete", kDesc, kData, nullptr, false},
        StageCase{"empty category list", "<ParamUnitDesc version=\"1.0\"><CategoryTypeList/><ParamUnit/></ParamUnitDesc>",
                  kData, nullptr, true},
        StageCase{"no ParamUnit",
                  "<ParamUnitDesc><CategoryTypeList> <CategoryType name=\"B\"/> </CategoryTypeList></ParamUnitDesc>",
                  kData, "audioTypeLoadParamFieldInfoHash(), No paramUnit element found!\n", true},
        StageCase{"no pool", kDesc, "<AudioParam><ParamTree> <Param path=\"\" param_id=\"0\"/> </ParamTree></AudioParam>",
                  "audioTypeLoadParamUnitHash(), No paramUnit element found!\n", true},
        StageCase{"no tree", kDesc, "<AudioParam><ParamUnitPool> <ParamUnit param_id=\"0\"/> </ParamUnitPool></AudioParam>",
                  "audioTypeLoadParamTreeHash(), No param element found!\n", true}));

// A record made by hand, without loading, carries version 1.0 for both files and no tab name, and
// it is found by name at once.
TEST_F(AudioTypeTest, RecordCreateAndRelease) {
  AppHandle h;
  ASSERT_EQ(1, appHandleInit(&h));
  AudioType* t = appHandleAddAudioType(&h, "Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("Speech", t->name);
  EXPECT_EQ(1, t->paramUnitDescVerMaj);
  EXPECT_EQ(0, t->paramUnitDescVerMin);
  EXPECT_EQ(1, t->audioParamVerMaj);
  EXPECT_EQ(nullptr, t->tabName);
  EXPECT_EQ(t, appHandleGetAudioTypeByName(&h, "Speech"));
  // The type lock nests inside the handle lock and releases both.
  EXPECT_EQ(0, audioTypeWriteLock(t, "test"));
  // A nonzero answer from the read try means the handle lock is held for writing while the type
  // is.
  EXPECT_NE(0, pthread_rwlock_tryrdlock(&h.lock));
  EXPECT_EQ(0, audioTypeUnlock(t));
  EXPECT_EQ(0, audioTypeReadLock(t, "test"));
  // Two read locks may be held together, and each needs its own unlock.
  EXPECT_EQ(0, audioTypeReadLock(t, "test2"));
  EXPECT_EQ(0, audioTypeUnlock(t));
  EXPECT_EQ(0, audioTypeUnlock(t));
  // After the last unlock, a write try on the handle succeeds, showing nothing was left held; the
  // lock is released again at once.
  EXPECT_EQ(0, pthread_rwlock_trywrlock(&h.lock));
  pthread_rwlock_unlock(&h.lock);
  EXPECT_EQ(0, audioTypeUnlock(nullptr));
  EXPECT_EQ(0, audioTypeIsDeviceSupportedXmlVer(nullptr));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "audioTypeIsDeviceSupportedXmlVer(), audioType is NULL\n"));
  EXPECT_EQ(1, appHandleUninit(&h));
}

// The tuning-tool check refuses data version 2.1 against 1.0. It reports this under its own
// function name with ">", not the device check's "!=" text.
TEST_F(AudioTypeTest, ToolCheckUsesItsOwnTexts) {
  AppHandle h;
  ASSERT_EQ(1, appHandleInit(&h));
  AudioType* t = appHandleAddAudioType(&h, "Speech");
  t->audioParamVerMaj = 2;
  t->audioParamVerMin = 1;
  EXPECT_EQ(0, audioTypeIsTuningToolSupportedXmlVer(t));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "audioTypeIsTuningToolSupportedXmlVer(), Speech AudioType XML AudioParam's maj "
                            "version is not support! XML ver (2.1) > AppLib support ver (1.0)\n"));
  EXPECT_EQ(1, appHandleUninit(&h));
}

}  // namespace
