// Feature options: the option file, its queries, and the revision pass that
// drops audio types and description elements whose condition is false.
#include <libxml/parser.h>

#include <functional>
#include <string>

#include "fixture.h"

using namespace pvtest;

namespace {

// Conditions on every kind of element that may carry one. SWB, FB and UWB are
// neighbours that are all removed, so a scan that skips a sibling after a
// removal leaves one of them in.
const char* const kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB"/>
      <Category name="WB" feature_option="OPT_A"/>
      <Category name="SWB" feature_option="!OPT_A"/>
      <Category name="FB" feature_option="OPT_CAP"/>
      <Category name="UWB" feature_option="OPT_BLANK"/>
      <Category name="XB" feature_option="!OPT_CAP"/>
    </CategoryType>
    <CategoryType name="Profile">
      <CategoryGroup name="Handset" feature_option="OPT_OFF">
        <Category name="Normal" feature_option="OPT_A"/>
        <Category name="Headset"/>
      </CategoryGroup>
      <CategoryGroup name="Loud">
        <Category name="Handsfree"/>
        <Category name="Speaker" feature_option="OPT_OFF"/>
      </CategoryGroup>
      <Category name="BT"/>
    </CategoryType>
    <CategoryType name="Mic" feature_option="OPT_OFF">
      <Category name="Main"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="mode" type="ushort_array">
      <Field name="aec" array_index="0" bit="0,0" feature_option="OPT_A"/>
      <Field name="nr" array_index="0" bit="1,1" feature_option="OPT_OFF"/>
      <Field name="agc" array_index="0" bit="2,2" feature_option="!OPT_OFF"/>
    </Param>
  </ParamUnit>
</ParamUnitDesc>
)";

// One unit at the empty path whose mode word is 0x7, so bits 0, 1 and 2 are all set and any field
// the pass keeps reads 1.
const char* const kData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="" param_id="0"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="mode" value="0x7"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

// Wraps the given Param lines in the AudioParamOptions root; an empty string gives a root with no
// options at all.
std::string optionsXml(const std::string& params) {
  return "<?xml version=\"1.0\"?>\n<AudioParamOptions>\n" + params + "</AudioParamOptions>\n";
}

// Builds one Param line, inserting name and value exactly as given with no trimming, so a value
// such as "yes " keeps its trailing space in the file.
std::string option(const std::string& name, const std::string& value) {
  return "  <Param name=\"" + name + "\" value=\"" + value + "\"/>\n";
}

// OPT_A is on; "Yes" and "yes " are not "yes"; DUP is listed twice.
const std::string kOptions = optionsXml(option("OPT_A", "yes") + option("OPT_CAP", "Yes") +
                                        option("OPT_BLANK", "yes ") + option("OPT_OFF", "no") +
                                        option("DUP", "no") + option("DUP", "yes"));

// A description whose root carries a condition.
std::string rootConditionDesc(const std::string& condition) {
  // Besides the root condition, the description holds one category type, Band with the single
  // category NB, and one int parameter, gain.
  return "<?xml version=\"1.0\"?>\n<ParamUnitDesc version=\"1.0\" feature_option=\"" + condition +
         "\">\n  <CategoryTypeList>\n    <CategoryType name=\"Band\">\n      <Category name=\"NB\"/>\n"
         "    </CategoryType>\n  </CategoryTypeList>\n  <ParamUnit>\n    <Param name=\"gain\" "
         "type=\"int\"/>\n  </ParamUnit>\n</ParamUnitDesc>\n";
}

// Every test writes its files through the handset helper before the handle is first built by
// instance(), so the options and descriptions are in place when parsing runs.
class FeatureOptionTest : public ParamVaultTest {
 protected:
  // The directory and the file name are joined as they stand. ASSERT_TRUE inside this void helper
  // ends only the helper on failure, not the calling test.
  void writeOptions(const std::string& dir, const std::string& content) {
    ASSERT_TRUE(handset_->writeFile(dir + "AudioParamOptions.xml", content));
  }

  // Returns the type through EXPECT_NE rather than ASSERT because the helper returns a value;
  // callers assert on the result themselves.
  AudioType* loadSpeech() {
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", kData);
    AudioType* t = appHandleGetAudioTypeByName(instance(), "Speech");
    EXPECT_NE(nullptr, t);
    return t;
  }
};

// What stays of kDesc with the option file above and without any option file.
struct Presence {
  // The prefix picks the lookup in present(); an entry without a prefix is a category looked up in
  // the named type.
  const char* what;  // "Type/Category", "group:Type/Group", "type:Type" or "field:Name"
  // Expected presence when kOptions is loaded.
  bool withOptions;
  // Expected presence with no option file, where no option is enabled, so every negated condition
  // such as !OPT_A or !OPT_CAP is true.
  bool withoutOptionFile;
};
// A category inside a removed group goes with the group, so Normal is absent even though OPT_A is
// on. Without an option file, WB and aec go because OPT_A is off, while SWB and XB stay because
// their negated conditions hold.
const Presence kPresence[] = {
    {"Band/NB", true, true},            // unconditional
    {"Band/WB", true, false},           // OPT_A on
    {"Band/SWB", false, true},          // !OPT_A
    {"Band/FB", false, false},          // "Yes" is not enabled
    {"Band/UWB", false, false},         // "yes " is not enabled
    {"Band/XB", true, true},            // !OPT_CAP
    {"Profile/Normal", false, false},   // its group is removed, whatever its own condition
    {"Profile/Headset", false, false},  // likewise
    {"Profile/Handsfree", true, true},
    {"Profile/Speaker", false, false},  // in a kept group, removed by its own condition
    {"Profile/BT", true, true},
    {"group:Profile/Handset", false, false},
    {"group:Profile/Loud", true, true},
    {"type:Mic", false, false},
    {"type:Band", true, true},
    {"field:aec", true, false},
    {"field:nr", false, false},
    {"field:agc", true, true},
};

// Chooses the lookup by prefix, since rfind(prefix, 0) == 0 is a starts-with test. For example,
// "group:Profile/Handset" drops six characters and splits into the pair ("Profile", "Handset"),
// and the group is then found by wording.
bool present(AudioType* t, const std::string& what) {
  auto split = [](const std::string& s) {
    size_t slash = s.find('/');
    // With no slash the second part is an empty string; the "" operand converts to std::string so
    // both branches share one type.
    return std::make_pair(s.substr(0, slash), slash == std::string::npos ? "" : s.substr(slash + 1));
  };
  // Six is the length of "field:"; fields are always looked up under the mode parameter.
  if (what.rfind("field:", 0) == 0) {
    return paramInfoGetFieldInfoByName(audioTypeGetParamInfoByName(t, "mode"), what.substr(6).c_str()) != nullptr;
  }
  // Five is the length of "type:".
  if (what.rfind("type:", 0) == 0) {
    return audioTypeGetCategoryTypeByName(t, what.substr(5).c_str()) != nullptr;
  }
  if (what.rfind("group:", 0) == 0) {
    auto [type, group] = split(what.substr(6));
    CategoryType* ct = audioTypeGetCategoryTypeByName(t, type.c_str());
    return ct != nullptr && categoryTypeGetCategoryGroupByWording(ct, group.c_str()) != nullptr;
  }
  auto [type, category] = split(what);
  CategoryType* ct = audioTypeGetCategoryTypeByName(t, type.c_str());
  // A missing type makes every category under it count as absent.
  return ct != nullptr && categoryTypeGetCategoryByName(ct, category.c_str()) != nullptr;
}

TEST_F(FeatureOptionTest, ConditionsKeepOrRemoveElements) {
  writeOptions(kVendorDir, kOptions);
  AudioType* t = loadSpeech();
  ASSERT_NE(nullptr, t);
  for (const Presence& p : kPresence) {
    EXPECT_EQ(p.withOptions, present(t, p.what)) << p.what;
  }
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "removeNodeByFeatureOption(), Remove SWB category (OPT_A feature option is disabled)\n"));
  // The removed elements are gone from the tables built after the pass.
  EXPECT_EQ(3u, categoryTypeGetNumOfAllCategory(audioTypeGetCategoryTypeByName(t, "Band")));
  // Two fields remain, aec and agc, because OPT_OFF removes nr. Three Band categories remain: NB,
  // WB and XB.
  EXPECT_EQ(2u, paramInfoGetNumOfFieldInfo(audioTypeGetParamInfoByName(t, "mode")));
  // The data file is untouched: its value still reads through the kept fields.
  unsigned value = 0;
  // agc is bit 2 of element 0, and 0x7 has that bit set, so it reads 1 even though the data file
  // was written for all three fields.
  EXPECT_EQ(1, paramUnitGetFieldVal(audioTypeGetParamUnit(t, ""), "mode", "agc", &value));
  EXPECT_EQ(1u, value);
}

TEST_F(FeatureOptionTest, WithoutAnOptionFileNoOptionIsEnabled) {
  AudioType* t = loadSpeech();
  ASSERT_NE(nullptr, t);
  for (const Presence& p : kPresence) {
    EXPECT_EQ(p.withoutOptionFile, present(t, p.what)) << p.what;
  }
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "appHandleLoadDirFeatureOptionsInfo(), Feature option file not found!"));
  // instance_ was created by the loadSpeech call above, and with no file found no option is
  // recorded.
  EXPECT_EQ(0u, appHandleGetNumOfFeatureOption(instance_));
}

// Only the exact value "yes" enables an option. For DUP, a lookup by name returns "yes", the value
// listed last.
TEST_F(FeatureOptionTest, OptionValuesAndDuplicates) {
  writeOptions(kVendorDir, kOptions);
  writeType(kVendorDir, "Volume");
  AppHandle* h = instance();
  struct Case {
    const char* name;
    const char* value;  // null: absent
    int enabled;
  } cases[] = {
      {"OPT_A", "yes", 1}, {"OPT_CAP", "Yes", 0}, {"OPT_BLANK", "yes ", 0},
      {"OPT_OFF", "no", 0}, {"DUP", "yes", 1},    {"NOPE", nullptr, 0},
  };
  for (const Case& c : cases) {
    const char* value = appHandleGetFeatureOptionValue(h, c.name);
    if (c.value == nullptr) {
      EXPECT_EQ(nullptr, value) << c.name;
    } else {
      EXPECT_STREQ(c.value, value) << c.name;
    }
    EXPECT_EQ(c.enabled, appHandleIsFeatureOptionEnabled(h, c.name)) << c.name;
  }
  // Both DUP entries count, in file order.
  ASSERT_EQ(6u, appHandleGetNumOfFeatureOption(h));
  // File order gives OPT_A 0, OPT_CAP 1, OPT_BLANK 2, OPT_OFF 3, DUP 4 and DUP 5, so the two DUP
  // entries keep their own values. Index 6 is one past the end and yields null.
  EXPECT_STREQ("no", appHandleGetFeatureOptionByIndex(h, 4)->value);
  EXPECT_STREQ("yes", appHandleGetFeatureOptionByIndex(h, 5)->value);
  EXPECT_EQ(nullptr, appHandleGetFeatureOptionByIndex(h, 6));
}

// Many options with one name repeated among them: the table's buckets are
// split on the way, and the value is still the one listed last.
TEST_F(FeatureOptionTest, LastDuplicateWinsInALargeTable) {
  // Each of the first 40 rounds adds a DUP entry and an enabled OPT_i, so DUP's final value is
  // "v39".
  std::string params;
  for (int i = 0; i < 40; i++) {
    params += option("DUP", "v" + std::to_string(i));
    params += option("OPT_" + std::to_string(i), "yes");
  }
  // OPT_40 through OPT_399 are added disabled, which brings the total to 40 DUP entries plus 400
  // OPT entries.
  for (int i = 40; i < 400; i++) params += option("OPT_" + std::to_string(i), "no");
  writeOptions(kVendorDir, optionsXml(params));
  writeType(kVendorDir, "Volume");
  AppHandle* h = instance();
  // Duplicates are all counted: 40 DUP entries plus 400 distinct OPT names make 440.
  EXPECT_EQ(440u, appHandleGetNumOfFeatureOption(h));
  EXPECT_STREQ("v39", appHandleGetFeatureOptionValue(h, "DUP"));
  EXPECT_EQ(1, appHandleIsFeatureOptionEnabled(h, "OPT_39"));
  EXPECT_EQ(0, appHandleIsFeatureOptionEnabled(h, "OPT_40"));
}

// With option files in all three directories, the ODM file's single option is the only one read.
// Neither the vendor value "no" nor the vendor-only and custom-only names appear.
TEST_F(FeatureOptionTest, OnlyTheFirstDirectoryWithAnOptionFileIsRead) {
  writeOptions(kOdmDir, optionsXml(option("OPT_A", "yes")));
  writeOptions(kVendorDir, optionsXml(option("OPT_A", "no") + option("VENDOR_ONLY", "yes")));
  writeOptions(kCustomDir, optionsXml(option("CUSTOM_ONLY", "yes")));
  writeType(kVendorDir, "Volume");
  AppHandle* h = instance();
  EXPECT_STREQ("yes", appHandleGetFeatureOptionValue(h, "OPT_A"));
  EXPECT_EQ(nullptr, appHandleGetFeatureOptionValue(h, "VENDOR_ONLY"));
  EXPECT_EQ(nullptr, appHandleGetFeatureOptionValue(h, "CUSTOM_ONLY"));
  EXPECT_EQ(1u, appHandleGetNumOfFeatureOption(h));
  // The parsed options document is released once loading finishes; only the hashed options remain.
  EXPECT_EQ(nullptr, h->featureOptionsDoc);  // freed when loading ends
}

// VoIP's root condition, OPT_OFF, is off, so the whole type is dropped. Record's condition,
// !OPT_OFF, holds, so Record loads, which leaves Volume and Record in that order.
TEST_F(FeatureOptionTest, RootConditionRemovesTheWholeAudioType) {
  writeOptions(kVendorDir, kOptions);
  writeDesc(kVendorDir, "VoIP", rootConditionDesc("OPT_OFF"));
  writeData(kVendorDir, "VoIP", dataXml("1.0"));
  writeDesc(kVendorDir, "Record", rootConditionDesc("!OPT_OFF"));
  writeData(kVendorDir, "Record", dataXml("1.0"));
  writeType(kVendorDir, "Volume");
  AppHandle* h = instance();
  EXPECT_EQ(nullptr, appHandleGetAudioTypeByName(h, "VoIP"));
  EXPECT_THAT(names(h), ::testing::ElementsAre("Volume", "Record"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "appHandleRemoveAudioTypeByFeatureOptions(), VoIP AudioType's feature option is "
                            "disabled, remove it!"));
  // The kept one is fully loaded.
  EXPECT_NE(nullptr, audioTypeGetParamUnit(appHandleGetAudioTypeByName(h, "Record"), "Band,NB"));
}

// Each case checks the message and also that the handle still loads Volume, leaves option A
// disabled and frees the options document.
TEST_F(FeatureOptionTest, BrokenOrEmptyOptionFiles) {
  struct Case {
    const char* content;
    const char* message;
    int level;
  } cases[] = {
      {"<AudioParamOptions>", "appHandleLoadDirFeatureOptionsInfo(), Failed to parse "
                              "/vendor/etc/audio_param//AudioParamOptions.xml\n", ANDROID_LOG_ERROR},
      {"<Other><Param name=\"A\" value=\"yes\"/></Other>",
       "appHandleLoadDirFeatureOptionsInfo(), No feature options found!\n", ANDROID_LOG_ERROR},
      {"<AudioParamOptions/>", "appHandleLoadDirFeatureOptionsInfo(), No feature options found!\n",
       ANDROID_LOG_ERROR},
      // A nameless option is left out; one without a value is present and off.
      {"<AudioParamOptions><Param value=\"yes\"/><Param name=\"A\"/></AudioParamOptions>",
       "appHandleLoadDirFeatureOptionsInfo(), Param element without name is ignored (value = yes)\n",
       ANDROID_LOG_WARN},
  };
  // Every case reuses the same Volume type files; only the option file changes between cases.
  writeType(kVendorDir, "Volume");
  // The directory list is null-terminated and holds only the vendor directory.
  const char* dirs[] = {kVendorDir, nullptr};
  for (const Case& c : cases) {
    log_.clear();
    writeOptions(kVendorDir, c.content);
    // A fresh stack handle per case keeps options from an earlier case from leaking in; each one
    // is initialized, parsed and uninitialized inside the loop.
    AppHandle h;
    appHandleInit(&h);
    appHandleParseXml(&h, dirs, kCustomDir);
    EXPECT_TRUE(log_.contains(c.level, kTag, c.message)) << c.content;
    EXPECT_EQ(0, appHandleIsFeatureOptionEnabled(&h, "A")) << c.content;
    EXPECT_NE(nullptr, appHandleGetAudioTypeByName(&h, "Volume")) << c.content;
    EXPECT_EQ(nullptr, h.featureOptionsDoc) << c.content;
    appHandleUninit(&h);
  }
}

// The handle is initialized but never parsed, so it has no XML directory, which the last case
// relies on.
TEST_F(FeatureOptionTest, NullArgumentsAreReported) {
  AppHandle h;
  appHandleInit(&h);
  struct Case {
    std::function<void()> call;
    int level;
    const char* message;
  } cases[] = {
      {[] { EXPECT_EQ(nullptr, appHandleGetFeatureOptionValue(nullptr, "A")); }, ANDROID_LOG_ERROR,
       "appHandleGetFeatureOptionValue(), appHandle is NULL\n"},
      {[&] { EXPECT_EQ(nullptr, appHandleGetFeatureOptionValue(&h, nullptr)); }, ANDROID_LOG_DEBUG,
       "appHandleGetFeatureOptionValue(), featureOptionName is NULL\n"},
      {[] { EXPECT_EQ(0, appHandleIsFeatureOptionEnabled(nullptr, "A")); }, ANDROID_LOG_WARN,
       "appHandleIsFeatureOptionEnabled(), appHandle is NULL\n"},
      {[&] { EXPECT_EQ(0, appHandleIsFeatureOptionEnabled(&h, nullptr)); }, ANDROID_LOG_WARN,
       "appHandleIsFeatureOptionEnabled(), featureOptionName is NULL\n"},
      {[&] { EXPECT_EQ(0, appHandleIsFeatureOptionEnabled(&h, "A")); }, ANDROID_LOG_DEBUG,
       "appHandleIsFeatureOptionEnabled(), No A such feature option\n"},
      {[] { EXPECT_EQ(0u, appHandleGetNumOfFeatureOption(nullptr)); }, ANDROID_LOG_ERROR,
       "appHandleGetNumOfFeatureOption(), appHandle is NULL!\n"},
      {[] { EXPECT_EQ(nullptr, appHandleGetFeatureOptionByIndex(nullptr, 0)); }, ANDROID_LOG_ERROR,
       "appHandleGetFeatureOptionByIndex(), appHandle is NULL\n"},
      {[] { EXPECT_EQ(0, appHandleLoadDirFeatureOptionsInfo(nullptr)); }, ANDROID_LOG_ERROR,
       "appHandleLoadDirFeatureOptionsInfo(), appHandle is NULL!\n"},
      {[&] { EXPECT_EQ(0, appHandleLoadDirFeatureOptionsInfo(&h)); }, ANDROID_LOG_ERROR,
       "appHandleLoadDirFeatureOptionsInfo(), xmlDir is NULL!\n"},
  };
  // Several cases expect DEBUG-level messages, so the level is set to 0 before any call runs.
  appSetDebugLevel(0);
  for (const Case& c : cases) {
    log_.clear();
    c.call();
    EXPECT_TRUE(log_.contains(c.level, kTag, c.message)) << c.message;
  }
  appHandleUninit(&h);
}

// The handle is built without parsing, and the single enabled option is added straight into the
// hash, keyed by its name string.
TEST(FeatureOptionNodes, ConditionOfAnElementAndTheDescriptionGetters) {
  AppHandle h;
  appHandleInit(&h);
  FeatureOption* on = featureOptionCreate("ON", "yes");
  HASH_ADD_KEYPTR(hh, h.featureOptionsHash, on->name, strlen(on->name), on);
  // The categories run a to f: no condition, ON, !ON, an unknown name OFF, !OFF, and an empty
  // condition.
  const char* doc = R"(<ParamUnitDesc><Category name="a"/><Category name="b" feature_option="ON"/>
<Category name="c" feature_option="!ON"/><Category name="d" feature_option="OFF"/>
<Category name="e" feature_option="!OFF"/><Category name="f" feature_option=""/></ParamUnitDesc>)";
  xmlDocPtr d = xmlReadMemory(doc, (int)strlen(doc), nullptr, nullptr, 0);
  ASSERT_NE(nullptr, d);
  struct Case {
    int defaultValue;
    int enabled;
  } expected[] = {{0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 0}};
  std::vector<xmlNode*> categories;
  // The root's children include text nodes for the whitespace between elements, so only element
  // nodes named Category are kept, six in all.
  for (xmlNode* n = xmlDocGetRootElement(d)->children; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Category")) categories.push_back(n);
  }
  ASSERT_EQ(6u, categories.size());
  for (size_t i = 0; i < categories.size(); i++) {
    EXPECT_EQ(expected[i].enabled, appHandleIsNodeFeatureOptionEnabled(&h, categories[i], expected[i].defaultValue))
        << i;
  }
  // An element without a condition answers the default.
  EXPECT_EQ(1, appHandleIsNodeFeatureOptionEnabled(&h, categories[0], 1));

  // The type has no description document yet, so each of the three getters returns null and logs a
  // warning.
  AudioType* t = audioTypeCreate(&h, "Speech");
  kv::LogCapture log;
  struct Getter {
    xmlNode* (*get)(AudioType*);
    const char* message;
  } getters[] = {
      {audioTypeGetParamUnitDescNode, "audioTypeGetParamUnitDescNode(), No root element!\n"},
      {audioTypeGetCategoryTypeListNode, "audioTypeGetCategoryTypeListNode(), No root element!\n"},
      {audioTypeGetParamUnitNode, "audioTypeGetParamUnitNode(), No root element!\n"},
  };
  for (const Getter& g : getters) {
    EXPECT_EQ(nullptr, g.get(t));
    EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag, g.message)) << g.message;
  }
  // The root holds only Category elements, so the root is returned but both container lookups fail
  // and log their own warnings.
  t->paramUnitDescDoc = d;  // a root without the two containers
  EXPECT_EQ(xmlDocGetRootElement(d), audioTypeGetParamUnitDescNode(t));
  EXPECT_EQ(nullptr, audioTypeGetCategoryTypeListNode(t));
  EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag, "audioTypeGetCategoryTypeListNode(), No category type list node!\n"));
  EXPECT_EQ(nullptr, audioTypeGetParamUnitNode(t));
  EXPECT_TRUE(log.contains(ANDROID_LOG_WARN, kTag, "audioTypeGetParamUnitNode(), No param unit node!\n"));
  // Because the release frees d along with the type, the test never frees d itself.
  audioTypeRelease(t);  // frees the document
  appHandleUninit(&h);
}

}  // namespace
