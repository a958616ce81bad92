// The tree view of an audio type: building it from its file in load stage 2
// (roots, sheet switches, features, their fields and category paths, switches
// in another audio type) and where a feature applies.
#include <functional>
#include <string>

#include "fixture.h"

using namespace pvtest;

namespace {

// Speech: Band NB and WB are groups of their own (the Speech hard groups);
// Profile has two groups and a category BT in none; VolIndex has no group.
const char* const kSpeechDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB" alias="narrow"/>
      <Category name="WB"/>
      <Category name="SWB"/>
    </CategoryType>
    <CategoryType name="Profile">
      <CategoryGroup name="Handset">
        <Category name="Normal"/>
        <Category name="Headset"/>
      </CategoryGroup>
      <CategoryGroup name="Loud">
        <Category name="Handsfree"/>
      </CategoryGroup>
      <Category name="BT"/>
    </CategoryType>
    <CategoryType name="VolIndex">
      <Category name="0"/>
      <Category name="1"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="mode" type="ushort_array">
      <Field name="aec" array_index="0" bit="0,0"/>
      <Field name="nr" array_index="0" bit="1,1"/>
    </Param>
  </ParamUnit>
</ParamUnitDesc>
)";

const char* const kVoipDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="dmnr" type="short_array">
      <Field name="level" array_index="1" bit="4,7"/>
    </Param>
  </ParamUnit>
</ParamUnitDesc>
)";

const char* const kModeData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="" param_id="0"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="mode" value="0x1"/>
      <Param name="dmnr" value="0,0x20"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

// Written without white space in places: no record may be lost for it.
const char* const kTreeView = R"(<?xml version="1.0"?>
<ParamTreeView version="1.2"><TreeRoot name="Enhance">
    <Sheet switch_audio_type="Speech" switch_param="mode" switch_field="aec"/>
    <Feature name="AEC" switch_audio_type="Speech" switch_param="mode" switch_field="aec">
      <FieldList><Field audio_type="Speech" param="mode" name="nr"/>
        <Field audio_type="Speech" param="mode" name="missing"/>
        <Field audio_type="VoIP" param="dmnr" name="level"/>
      </FieldList>
      <CategoryPathList>
        <Category path="NB,Handset"/>
        <Category path="WB"/>
        <Category path="Loud"/>
        <Category/>
      </CategoryPathList>
    </Feature>
    <Feature name="DMNR" feature_option="OPT_DMNR" switch_audio_type="VoIP" switch_param="dmnr" switch_field="level">
      <CategoryPathList><Category path=""/></CategoryPathList>
    </Feature>
    <Feature name="Plain"/>
    <Feature feature_option="OPT_X"/>
  </TreeRoot>
  <TreeRoot name="Second"/>
  <TreeRoot/>
</ParamTreeView>
)";

class TreeViewTest : public ParamVaultTest {
 protected:
  void writeTreeView(const std::string& dir, const std::string& name, const std::string& content) {
    ASSERT_TRUE(handset_->writeFile(dir + name + "_ParamTreeView.xml", content));
  }

  // Speech with the tree view above (or the given one), VoIP beside it.
  AudioType* load(const std::string& treeView = kTreeView) {
    writeDesc(kVendorDir, "Speech", kSpeechDesc);
    writeData(kVendorDir, "Speech", kModeData);
    writeDesc(kVendorDir, "VoIP", kVoipDesc);
    writeData(kVendorDir, "VoIP", kModeData);
    writeTreeView(kVendorDir, "Speech", treeView);
    return appHandleGetAudioTypeByName(instance(), "Speech");
  }

  FieldInfo* field(const char* type, const char* param, const char* name) {
    return paramInfoGetFieldInfoByName(
        audioTypeGetParamInfoByName(appHandleGetAudioTypeByName(instance_, type), param), name);
  }

  Feature* feature(AudioType* t, const char* name) {
    return treeRootGetFeatureByName(audioTypeGetTreeRoot(t, "Enhance"), name);
  }

  static std::vector<std::string> keys(TreeRoot* hash) {
    std::vector<std::string> out;
    for (TreeRoot* r = hash; r != nullptr; r = (TreeRoot*)r->hh.next) out.push_back(r->name);
    return out;
  }
};

TEST_F(TreeViewTest, BuiltFromTheFileInStageTwo) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  ParamTreeView* view = t->paramTreeView;
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(t, view->audioType);
  EXPECT_EQ(1, view->verMaj);
  EXPECT_EQ(2, view->verMin);
  // The nameless root is left out with a warning.
  EXPECT_THAT(keys(view->treeRootHash), ::testing::ElementsAre("Enhance", "Second"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag,
                            "audioTypeLoadParamTreeView(), Speech AudioType: TreeRoot element without name is "
                            "ignored\n"));

  TreeRoot* root = audioTypeGetTreeRoot(t, "Enhance");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(field("Speech", "mode", "aec"), root->switchFieldInfo);
  ASSERT_NE(nullptr, root->treeRootNode);
  EXPECT_STREQ("TreeRoot", (const char*)root->treeRootNode->name);
  EXPECT_EQ(3u, HASH_COUNT(root->featureHash));  // the nameless feature is left out
  EXPECT_EQ(nullptr, audioTypeGetTreeRoot(t, "Second")->switchFieldInfo);

  Feature* aec = feature(t, "AEC");
  ASSERT_NE(nullptr, aec);
  EXPECT_EQ(t, aec->audioType);
  EXPECT_EQ(nullptr, aec->featureOption);
  EXPECT_EQ(field("Speech", "mode", "aec"), aec->switchFieldInfo);
  // Fields that resolve, one of them in another audio type; the missing one is reported.
  ASSERT_EQ(2u, HASH_COUNT(aec->featureFieldHash));
  FeatureField* ff = nullptr;
  HASH_FIND_STR(aec->featureFieldHash, "level", ff);
  ASSERT_NE(nullptr, ff);
  EXPECT_EQ(field("VoIP", "dmnr", "level"), ff->fieldInfo);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag,
                            "utilXmlNodeGetFieldInfo(), Cannot find FieldInfo (AudioType = Speech, Param = mode, "
                            "Field = missing)\n"));
  // Category paths with a "path"; the one without is skipped.
  EXPECT_EQ(3u, HASH_COUNT(aec->categoryPathHash));

  Feature* dmnr = feature(t, "DMNR");
  ASSERT_NE(nullptr, dmnr);
  EXPECT_STREQ("OPT_DMNR", dmnr->featureOption);
  EXPECT_EQ(field("VoIP", "dmnr", "level"), dmnr->switchFieldInfo);
  Feature* plain = feature(t, "Plain");
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, plain->switchFieldInfo);
  EXPECT_EQ(0u, HASH_COUNT(plain->categoryPathHash));
  EXPECT_EQ(nullptr, feature(t, "Nope"));

  // A type without a tree view file has none.
  EXPECT_EQ(nullptr, audioTypeGetTreeRoot(appHandleGetAudioTypeByName(instance_, "VoIP"), "Enhance"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "audioTypeGetTreeRoot(), paramTreeView is NULL\n"));
  // Building again is refused.
  EXPECT_EQ(0, audioTypeLoadStage2Hash(t));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "audioTypeLoadParamTreeView(), The audio type's paramTreeView already exist!\n"));
}

TEST_F(TreeViewTest, WhereAFeatureApplies) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  Feature* aec = feature(t, "AEC");
  Feature* dmnr = feature(t, "DMNR");
  ASSERT_NE(nullptr, aec);
  ASSERT_NE(nullptr, dmnr);
  struct Case {
    const char* path;
    int aec;  // AEC lists NB,Handset, WB and Loud
  } cases[] = {
      {"Band,NB,Profile,Normal", 1},           // NB,Handset exactly
      {"Profile,Headset,Band,narrow", 1},      // any order, an alias
      {"Band,WB,Profile,Normal", 1},           // WB,Handset widened to WB
      {"Band,NB,Profile,Handsfree", 1},        // NB,Loud widened to Loud
      {"Band,WB,VolIndex,1", 1},               // VolIndex has no group and drops out
      {"Band,NB", 0},                          // NB alone is not listed
      {"Band,NB,Profile,BT", 0},               // BT is in no group
      {"Profile,Normal", 0},                   // Handset alone is not listed
      {"Band,SWB,Profile,Headset", 0},         // SWB is no group: Handset alone
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.aec, featureIsCategoryPathSupport(aec, c.path)) << c.path;
    // DMNR lists the empty path: it applies everywhere.
    EXPECT_EQ(1, featureIsCategoryPathSupport(dmnr, c.path)) << c.path;
  }
  EXPECT_EQ(1, featureIsCategoryPathSupport(dmnr, "Foo,Bar"));

  // The search itself: exact, widened in order, and a path without tokens.
  EXPECT_STREQ("NB,Handset", searchFeatureCategoryPath(aec, "NB,Handset")->path);
  EXPECT_STREQ("Loud", searchFeatureCategoryPath(aec, "Handset,Loud")->path);
  log_.clear();
  EXPECT_EQ(nullptr, searchFeatureCategoryPath(aec, ",,"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag, "searchFeatureCategoryPath(), Cannot parse category\n"));
}

TEST_F(TreeViewTest, UnusableArgumentsAndPaths) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  // A feature without an audio type cannot turn a path into groups.
  Feature* orphan = featureCreate("Orphan", nullptr, nullptr, nullptr);
  CategoryPath* path = categoryPathCreate(orphan, "NB");
  HASH_ADD_KEYPTR(hh, orphan->categoryPathHash, path->path, strlen(path->path), path);
  struct Case {
    std::function<int()> call;
    const char* message;
  } cases[] = {
      {[&] { return featureIsCategoryPathSupport(orphan, "Band,NB"); },
       "featureIsCategoryPathSupport(), Cannot normalize categoryPath for NULL AudioType. (path = Band,NB)\n"},
      {[&] { return featureIsCategoryPathSupport(nullptr, "Band,NB"); },
       "featureIsCategoryPathSupport(), feature is NULL\n"},
      {[&] { return featureIsCategoryPathSupport(orphan, nullptr); },
       "featureIsCategoryPathSupport(), categoryPath is NULL\n"},
      {[&] { return audioTypeGetTreeRoot(nullptr, "Enhance") != nullptr ? 1 : 0; },
       "audioTypeGetTreeRoot(), AudioType is NULL!\n"},
  };
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_EQ(0, c.call()) << c.message;
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.message)) << c.message;
  }
  featureRelease(orphan);
}

TEST_F(TreeViewTest, CategoryPathValidation) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  Feature* aec = feature(t, "AEC");
  ASSERT_NE(nullptr, aec);
  struct Case {
    const char* path;
    int valid;
  } cases[] = {
      {"", 1},
      {"NB,Handset", 1},     // a hard group of Speech and a declared group
      {"Loud", 1},
      {"Handset,Bogus", 0},
      {"Normal", 0},          // a category, not a group
      {"Handset,,Loud", 0},   // an empty piece names no group
      {"Handset,", 0},
  };
  for (const Case& c : cases) {
    CategoryPath* p = categoryPathCreate(aec, c.path);
    EXPECT_EQ(c.valid, categoryPathValidation(p)) << c.path;
    categoryPathRelease(p);
  }
  EXPECT_EQ(0, categoryPathValidation(nullptr));
}

TEST_F(TreeViewTest, FilesThatGiveNoTreeView) {
  struct Case {
    const char* content;
    const char* message;  // null: none expected
    int level;
  } cases[] = {
      {"<ParamTreeView><TreeRoot name=\"A\"/></ParamTreeView>",
       "audioTypeLoadParamTreeView(), Cannot parse xml version (ver = NULL)\n", ANDROID_LOG_INFO},
      {"<ParamTreeView version=\"x\"><TreeRoot name=\"A\"/></ParamTreeView>",
       "audioTypeLoadParamTreeView(), Cannot parse xml version (ver = x)\n", ANDROID_LOG_INFO},
      {"<ParamTreeView version=\"1.0\">",
       "audioTypeLoadParamTreeViewXml(), Failed to parse /vendor/etc/audio_param//Speech_ParamTreeView.xml\n",
       ANDROID_LOG_ERROR},
      {"<ParamTreeView version=\"1.0\"/>", nullptr, 0},
      {"<Other version=\"1.0\"><TreeRoot name=\"A\"/></Other>", nullptr, 0},
  };
  writeDesc(kVendorDir, "Speech", kSpeechDesc);
  writeData(kVendorDir, "Speech", kModeData);
  const char* dirs[] = {kVendorDir, nullptr};
  for (const Case& c : cases) {
    log_.clear();
    writeTreeView(kVendorDir, "Speech", c.content);
    AppHandle h;
    appHandleInit(&h);
    appHandleParseXml(&h, dirs, kCustomDir);
    AudioType* t = appHandleGetAudioTypeByName(&h, "Speech");
    ASSERT_NE(nullptr, t) << c.content;
    EXPECT_EQ(nullptr, t->paramTreeView) << c.content;
    EXPECT_NE(nullptr, audioTypeGetParamUnit(t, "")) << c.content;  // the type itself loads
    if (c.message != nullptr) {
      EXPECT_TRUE(log_.contains(c.level, kTag, c.message)) << c.content;
    }
    appHandleUninit(&h);
  }
}

TEST_F(TreeViewTest, ReadFromTheReadOnlyDirectoriesOnly) {
  writeTreeView(kCustomDir, "Speech", kTreeView);
  writeDesc(kVendorDir, "Speech", kSpeechDesc);
  writeData(kVendorDir, "Speech", kModeData);
  AudioType* t = appHandleGetAudioTypeByName(instance(), "Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(nullptr, t->paramTreeView);
}

TEST(TreeViewRecords, CreateAndReleaseByHand) {
  ParamTreeView* view = paramTreeViewCreate(nullptr, 2, 1);
  TreeRoot* root = treeRootCreate("R", nullptr, view);
  HASH_ADD_KEYPTR(hh, view->treeRootHash, root->name, strlen(root->name), root);
  Feature* f = featureCreate("F", nullptr, nullptr, "!OPT");
  HASH_ADD_KEYPTR(hh, root->featureHash, f->name, strlen(f->name), f);
  FieldInfo* fi = fieldInfoCreate("fld", 0, 0, 1, nullptr, nullptr);
  FeatureField* ff = featureFieldCreate(fi);
  HASH_ADD_KEYPTR(hh, f->featureFieldHash, fi->name, strlen(fi->name), ff);
  CategoryPath* p = categoryPathCreate(f, nullptr);  // a null path is the empty one
  HASH_ADD_KEYPTR(hh, f->categoryPathHash, p->path, strlen(p->path), p);
  EXPECT_STREQ("!OPT", f->featureOption);
  EXPECT_EQ(f, treeRootGetFeatureByName(root, "F"));
  EXPECT_EQ(1, featureIsCategoryPathSupport(f, "Band,NB"));  // the empty path applies everywhere
  paramTreeViewRelease(view);  // the field info is not the view's
  fieldInfoRelease(fi);
}

}  // namespace
