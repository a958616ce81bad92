// Parameter units and the parameter tree of a data file: loading, the query
// with its exact and widened search, the unit getters and malformed input.
#include <kv/path.h>
#include <limits.h>

#include "fixture.h"

using namespace pvtest;

namespace {

// Three category types give normalised paths of at most three tokens, in the order Band, Profile,
// VolIndex, and NB can also be named narrow. The coef fields sit in array elements 1 and 9 with
// bits 0 to 3. On unit 1's three-element value 0x1,0x2b,0x3, mode reads 0x2b & 0xf = 0xb, while
// far lies past the end of the array.
const char* const kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB" alias="narrow"/>
      <Category name="WB"/>
    </CategoryType>
    <CategoryType name="Profile">
      <Category name="Normal"/>
      <Category name="HAC"/>
      <Category name="BT"/>
    </CategoryType>
    <CategoryType name="VolIndex">
      <Category name="0"/>
      <Category name="1"/>
      <Category name="2"/>
      <Category name="3"/>
      <Category name="5"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="gain" type="int"/>
    <Param name="coef" type="ushort_array">
      <Field name="mode" array_index="1" bit="0,3"/>
      <Field name="far" array_index="9" bit="0,3"/>
    </Param>
  </ParamUnit>
</ParamUnitDesc>
)";

// Unit 5 is named twice, unit 8 never; the entry of id 9 names no unit.
const char* const kData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="NB,Normal,0" param_id="1"/>
    <Param path="NB,Normal" param_id="2"/>
    <Param path="NB,2" param_id="3"/>
    <Param path="Normal,2" param_id="4"/>
    <Param path="WB,HAC" param_id="5"/>
    <Param path="WB" param_id="6"/>
    <Param path="HAC,3" param_id="0x5"/>
    <Param path="" param_id="0"/>
    <Param path="NB,BT,1" param_id="9"/>
    <Param path="BT" param_id="7"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="gain" value="0"/>
    </ParamUnit>
    <ParamUnit param_id="1">
      <Param name="gain" value="1"/>
      <Param name="bogus" value="7"/>
      <Param name="coef" value="0x1,0x2b,0x3"/>
    </ParamUnit>
    <ParamUnit param_id="2">
      <Param name="gain" value="2"/>
    </ParamUnit>
    <ParamUnit param_id="3">
      <Param name="gain" value="3"/>
    </ParamUnit>
    <ParamUnit param_id="4">
      <Param name="gain" value="4"/>
    </ParamUnit>
    <ParamUnit param_id="5">
      <Param name="gain" value="5"/>
    </ParamUnit>
    <ParamUnit param_id="6">
      <Param name="gain" value="6"/>
    </ParamUnit>
    <ParamUnit param_id="7">
      <Param name="gain" value="7"/>
    </ParamUnit>
    <ParamUnit param_id="8">
      <Param name="gain" value="8"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

// The same dimensions with a tree that has no default entry.
const char* const kNoDefaultData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="NB,Normal,0" param_id="0"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="gain" value="0"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

// Broken records between good ones; every bad one is skipped.
const char* const kBadData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="NB" param_id="1"/>
    <Param param_id="1"/>
    <Param path="WB"/>
    <Param path="NB" param_id="2"/>
    <Param path="HAC" param_id="x1"/>
    <Param path="BT" param_id="1"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="1">
      <Param name="gain" value="1"/>
      <Param name="gain" value="99"/>
      <Param value="3"/>
      <Param name="coef"/>
    </ParamUnit>
    <ParamUnit>
      <Param name="gain" value="10"/>
    </ParamUnit>
    <ParamUnit param_id="abc">
      <Param name="gain" value="11"/>
    </ParamUnit>
    <ParamUnit param_id="-1">
      <Param name="gain" value="12"/>
    </ParamUnit>
    <ParamUnit param_id="0x100000000">
      <Param name="gain" value="13"/>
    </ParamUnit>
    <ParamUnit param_id="1">
      <Param name="gain" value="14"/>
    </ParamUnit>
    <ParamUnit param_id="2">
      <Param name="gain" value="99999999999"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

// Each test writes its description and data files under the vendor directory, then reaches the
// loaded type through the process instance.
class ParamUnitTest : public ParamVaultTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
  // returning void. Callers ASSERT on the returned pointer before they use it.
  AudioType* load(const char* data = kData, const char* name = "Speech") {
    writeDesc(kVendorDir, name, kDesc);
    writeData(kVendorDir, name, data);
    AudioType* t = appHandleGetAudioTypeByName(instance(), name);
    EXPECT_NE(nullptr, t);
    return t;
  }

  // Looks the unit up in the type's uthash table by its integer id, which also reaches units that
  // no tree entry names, such as unit 8. HASH_FIND_INT takes the key's address and leaves u null
  // when the id is absent.
  static ParamUnit* unit(AudioType* t, int id) {
    ParamUnit* u = nullptr;
    HASH_FIND_INT(t->paramUnitHash, &id, u);
    return u;
  }

  // Returns -1 when the unit is null, when it has no gain parameter, or when gain was kept without
  // converted data. Otherwise it reads the value as an int, which matches gain's declared type.
  static int gainOf(ParamUnit* u) {
    Param* p = u ? paramUnitGetParamByName(u, "gain") : nullptr;
    return p && p->data ? *(const int*)p->data : -1;
  }
};

// Expected ids worked out by hand from kData: exact entry first, then every
// choice of n-1 tokens in order, then n-2, ..., then the empty path.
struct QueryCase {
  // A full query path: category type and category pairs in any order, with categories given by
  // name or alias.
  const char* path;
  int id;  // -1: no unit
};

// Every unit in kData holds a gain equal to its id, so each case checks both. Worked case:
// Band,WB,VolIndex,3 normalises to WB,3, and no entry has that path. Among the single tokens WB
// comes first and names unit 6. The entry HAC,3 is written with id 0x5, so a hexadecimal id still
// reaches unit 5.
const QueryCase kQueries[] = {
    {"Band,NB,Profile,Normal,VolIndex,0", 1},   // exact
    {"Band,NB,Profile,Normal,VolIndex,5", 2},   // NB,Normal
    {"Band,NB,Profile,Normal,VolIndex,2", 2},   // NB,Normal before NB,2
    {"Band,NB,Profile,Normal,VolIndex,3", 2},
    {"Band,NB,Profile,HAC,VolIndex,2", 3},      // NB,HAC missing, then NB,2
    {"Band,WB,Profile,Normal,VolIndex,2", 4},   // Normal,2 after WB,Normal and WB,2
    {"Band,WB,Profile,HAC,VolIndex,3", 5},      // WB,HAC
    {"Band,WB,Profile,HAC", 5},                 // exact
    {"Band,NB,Profile,HAC,VolIndex,3", 5},      // HAC,3
    {"Band,WB,Profile,BT,VolIndex,1", 6},       // single token WB
    {"Band,NB,Profile,BT,VolIndex,0", 7},       // NB missing, then BT
    {"Band,NB,Profile,BT,VolIndex,1", -1},      // exact entry naming no unit
    {"Profile,Normal,Band,NB,VolIndex,0", 1},   // pair order does not matter
    {"VolIndex,0,Profile,Normal,Band,NB", 1},
    {"Band,narrow,Profile,Normal,VolIndex,0", 1},  // alias
    {"VolIndex,5", 0},                          // one token, default
    {"", 0},                                    // empty path is the default entry
    {"Band,XX,Profile,Normal,VolIndex,0", 0},   // unknown category dropped
    {"Band,NB", 0},
    {"Band,WB", 6},
    {"Profile,BT", 7},
    {"Band,NB,VolIndex,2", 3},
    {"Profile,Normal,VolIndex,2", 4},
    {"Band,NB,Profile,Normal", 2},
    {"Band,WB,VolIndex,3", 6},
    {"Profile,HAC,VolIndex,5", 0},
    {"Band,WB,Profile,Normal,VolIndex,0", 6},
    {"Band,NB,Profile,HAC,VolIndex,0", 0},      // nothing matches at any width
    {"Band,NB,Profile,BT,VolIndex,2", 3},       // NB,2 before BT,2
    {"Band,WB,Profile,BT,VolIndex,2", 6},
    {"Profile,HAC,VolIndex,3", 5},
    {"Band,WB,Profile,HAC,VolIndex,0", 5},
    {"Profile,BT,VolIndex,1", 7},               // BT,1 missing, BT found
};

// SCOPED_TRACE tags every failure with the current path. Checking gain as well as paramId shows
// that the unit's contents came from the right pool entry, not only its key.
TEST_F(ParamUnitTest, QueriesMatchHandWorkedAnswers) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  for (const QueryCase& c : kQueries) {
    SCOPED_TRACE(c.path);
    ParamUnit* u = audioTypeGetParamUnit(t, c.path);
    if (c.id < 0) {
      EXPECT_EQ(nullptr, u);
    } else {
      ASSERT_NE(nullptr, u);
      EXPECT_EQ(c.id, u->paramId);
      EXPECT_EQ(c.id, gainOf(u));
    }
  }
}

// Which entry wins: the tree search on normalised paths.
struct SearchCase {
  // Holds only categories, already in category-type order, as searchParamTree takes them after
  // normalisation.
  const char* normalised;
  const char* entry;  // null: none
};

// Only as many tokens as there are category types, three here, take part. NB,HAC,2,x,y,z,w
// searches NB,HAC,2 and widens to NB,2. x,y,z,NB,HAC,2 searches x,y,z, finds nothing at any width
// and ends on the default. A path with no token at all gives no entry, not even the default.
const SearchCase kSearches[] = {
    {"NB,Normal,0", "NB,Normal,0"},
    {"NB,Normal,5", "NB,Normal"},
    {"NB,HAC,2", "NB,2"},
    {"WB,Normal,2", "Normal,2"},
    {"WB,BT,1", "WB"},
    {"NB,HAC,0", ""},
    {"Normal", ""},
    {",,,", nullptr},                  // no token at all
    {"NB,,Normal", ""},                // empty pieces skipped: NB, then Normal, then the default
    {"NB,HAC,2,x,y,z,w", "NB,2"},      // more tokens than category types: the first three count
    {"x,y,z,NB,HAC,2", ""},
};

TEST_F(ParamUnitTest, TreeSearchPicksTheWinningEntry) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  for (const SearchCase& c : kSearches) {
    SCOPED_TRACE(c.normalised);
    ParamTree* tree = searchParamTree(t, c.normalised);
    if (c.entry == nullptr) {
      EXPECT_EQ(nullptr, tree);
    } else {
      ASSERT_NE(nullptr, tree);
      // The default entry is matched by its stored categoryPath, the empty string, so an empty
      // expected entry and a null one mean different results.
      EXPECT_STREQ(c.entry, tree->categoryPath);
    }
  }
  // A null type yields no entry.
  EXPECT_EQ(nullptr, searchParamTree(nullptr, "NB"));
}

// The third argument is the subset size. With three tokens, size 2 tries NB,HAC, then NB,2, then
// HAC,2, and stops at NB,2, the second. Size 4 exceeds the token count, and size 1 finds none of
// NB, HAC or 2 alone.
TEST_F(ParamUnitTest, FuzzySearchTriesSubsetsInOrder) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  char nb[] = "NB", hac[] = "HAC", two[] = "2";
  char* tokens[] = {nb, hac, two};
  ParamTree* tree = fuzzySearchParamTree(tokens, 3, 2, t);
  ASSERT_NE(nullptr, tree);
  EXPECT_STREQ("NB,2", tree->categoryPath);
  EXPECT_EQ(nullptr, fuzzySearchParamTree(tokens, 3, 4, t));
  EXPECT_EQ(nullptr, fuzzySearchParamTree(tokens, 3, 1, t));  // NB, HAC, 2 alone: none
  // findParamTree searches only the tokens at the listed indexes, here index 1, which is HAC.
  int idx[] = {1};
  EXPECT_EQ(nullptr, findParamTree(tokens, idx, 1, t));
  // Once by the single-token search above, once directly.
  EXPECT_EQ(2u, log_.count("findParamTree(), Search path = HAC, paramTree = "));
}

// Ten tree entries count every record, including the one with id 9 that no unit answers and the
// empty default path; the nine units are ids 0 to 8. refCount is the number of tree entries naming
// a unit: 2 for unit 5 (WB,HAC and HAC,3 as 0x5), and 0 for unit 8. The undeclared bogus value is
// dropped with a warning, leaving unit 1 two parameters. coef's three listed values give arraySize
// 3.
TEST_F(ParamUnitTest, LoadingCountsReferencesAndDropsUndeclaredParams) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(10u, audioTypeGetNumOfParamTree(t));
  EXPECT_EQ(9u, HASH_COUNT(t->paramUnitHash));
  EXPECT_EQ(2, unit(t, 5)->refCount);
  EXPECT_EQ(1, unit(t, 1)->refCount);
  EXPECT_EQ(0, unit(t, 8)->refCount);
  ParamUnit* u1 = unit(t, 1);
  EXPECT_EQ(t, u1->audioType);
  ASSERT_EQ(2u, paramUnitGetNumOfParam(u1));
  EXPECT_STREQ("gain", paramUnitGetParamByIndex(u1, 0)->name);
  EXPECT_STREQ("coef", paramUnitGetParamByIndex(u1, 1)->name);
  EXPECT_EQ(nullptr, paramUnitGetParamByIndex(u1, 2));
  EXPECT_EQ(nullptr, paramUnitGetParamByName(u1, "bogus"));
  EXPECT_EQ(u1, paramUnitGetParamByName(u1, "coef")->paramUnit);
  EXPECT_EQ(3u, paramUnitGetParamByName(u1, "coef")->arraySize);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag, "audioTypeGetParamHash(), Invalid paramName = bogus"));
}

// Files written without white space between elements keep their first
// declaration, unit value and tree entry.
TEST_F(ParamUnitTest, CompactFilesLoseNoRecord) {
  // Two params are declared back to back with nothing between the elements, and both must be
  // counted.
  writeDesc(kVendorDir, "Speech",
            "<ParamUnitDesc version=\"1.0\"><CategoryTypeList><CategoryType name=\"Band\">"
            "<Category name=\"NB\"/></CategoryType></CategoryTypeList><ParamUnit>"
            "<Param name=\"gain\" type=\"int\"/><Param name=\"tone\" type=\"int\"/>"
            "</ParamUnit></ParamUnitDesc>");
  // Likewise, the tree entry and the two unit values sit with no white space between them.
  writeData(kVendorDir, "Speech",
            "<AudioParam version=\"1.0\"><ParamTree><Param path=\"NB\" param_id=\"1\"/></ParamTree>"
            "<ParamUnitPool><ParamUnit param_id=\"1\"><Param name=\"gain\" value=\"4\"/>"
            "<Param name=\"tone\" value=\"5\"/></ParamUnit></ParamUnitPool></AudioParam>");
  AudioType* t = appHandleGetAudioTypeByName(instance(), "Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(2u, audioTypeGetNumOfParamInfo(t));
  EXPECT_EQ(1u, audioTypeGetNumOfParamTree(t));
  ParamUnit* u = audioTypeGetParamUnit(t, "Band,NB");
  ASSERT_NE(nullptr, u);
  // A gain of 4 shows that the unit's first value, placed directly after its opening tag, was
  // kept.
  EXPECT_EQ(4, gainOf(u));
}

// The data-file steps run alone, as a reload of a changed data file runs them.
TEST_F(ParamUnitTest, DataFileStepsRebuildTheReleasedTables) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  // Release empties both the tree and the unit table, so a query on the same path now finds
  // nothing.
  audioTypeReleaseAudioParam(t);
  EXPECT_EQ(0u, audioTypeGetNumOfParamTree(t));
  EXPECT_EQ(nullptr, audioTypeGetParamUnit(t, "Band,NB,Profile,Normal,VolIndex,0"));
  // The documents are freed once loading is done; a reload parses the file again.
  char path[PATH_MAX];
  // Resolves the handset path of the shipped data file to a file path that xmlReadFile can open,
  // within PATH_MAX.
  ASSERT_NE(nullptr, kv_resolve_path("/vendor/etc/audio_param/Speech_AudioParam.xml", path, sizeof path));
  t->audioParamDoc = xmlReadFile(path, nullptr, 0);
  ASSERT_NE(nullptr, t->audioParamDoc);
  // Units are rebuilt before the tree entries that name them by id. Each step reads the document
  // now set on the type and reports 1 here.
  EXPECT_EQ(1, audioTypeLoadParamUnitHash(t));
  EXPECT_EQ(1, audioTypeLoadParamTreeHash(t));
  EXPECT_EQ(10u, audioTypeGetNumOfParamTree(t));
  // Unit 1 again answers the exact path with its gain of 1, so both tables were filled from the
  // reparsed file.
  EXPECT_EQ(1, gainOf(audioTypeGetParamUnit(t, "Band,NB,Profile,Normal,VolIndex,0")));
}

// Entry NB,BT,1 names id 9, which has no unit. The query logs the whole chain, from the path
// through the normalised form to the id, and returns null rather than widening to BT.
TEST_F(ParamUnitTest, QueryMessages) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(nullptr, audioTypeGetParamUnit(nullptr, "Band,NB"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "audioTypeGetParamUnit(), audioType is NULL\n"));
  EXPECT_EQ(nullptr, audioTypeGetParamUnit(t, nullptr));
  EXPECT_TRUE(
      log_.contains(ANDROID_LOG_ERROR, kTag, "audioTypeGetParamUnit(), categoryPath is NULL (Speech)\n"));
  EXPECT_EQ(nullptr, audioTypeGetParamUnit(t, "Band,NB,Profile,BT,VolIndex,1"));
  EXPECT_EQ(1u, log_.count("audioTypeGetParamUnit(), AudioType = Speech, Search category path = "
                           "\"Band,NB,Profile,BT,VolIndex,1\" -> \"NB,BT,1\" -> ref_id = 9 -> ParamUnit = "));
}

// Without an empty-path entry, a path whose exact and widened searches both fail yields null.
// Band,WB normalises to WB, which no entry matches, and the info message says the id was not
// found.
TEST_F(ParamUnitTest, NoDefaultEntryGivesNoUnit) {
  AudioType* t = load(kNoDefaultData, "Volume");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(0, audioTypeGetParamUnit(t, "Band,NB,Profile,Normal,VolIndex,0")->paramId);
  EXPECT_EQ(nullptr, audioTypeGetParamUnit(t, "Band,WB"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "audioTypeGetParamUnit(), No match ref id!!  (AudioType = Volume, Search "
                            "category path = \"Band,WB\" -> \"WB\" -> ref id not found)\n"));
}

// Unit 1's coef is 0x1,0x2b,0x3. mode takes bits 0 to 3 of element 1, 0x2b, giving 0xb, and its
// FieldInfo records arrayIndex 1.
TEST_F(ParamUnitTest, FieldAndInfoGetters) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  ParamUnit* u1 = unit(t, 1);
  unsigned v = 0;
  EXPECT_EQ(1, paramUnitGetFieldVal(u1, "coef", "mode", &v));
  EXPECT_EQ(0xbu, v);
  EXPECT_EQ(audioTypeGetParamInfoByName(t, "coef"), paramUnitGetParamInfo(u1, "coef"));
  EXPECT_EQ(nullptr, paramUnitGetParamInfo(u1, "bogus"));
  FieldInfo* f = paramUnitGetFieldInfo(u1, "coef", "mode");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, f->arrayIndex);
  EXPECT_EQ(nullptr, paramUnitGetFieldInfo(u1, "coef", "nope"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "paramUnitGetFieldInfo(), Cannot get field info. (paramUnit id=1, "
                            "paramInfoName=coef, fieldInfoName=nope\n)"));
  EXPECT_EQ(nullptr, paramUnitGetFieldInfo(u1, "bogus", "mode"));

  // Every case must return 0. A null message means only the return value is checked, since no
  // message is pinned for a field past the end of the array.
  struct Fail {
    ParamUnit* unit;
    const char* param;
    const char* field;
    const char* message;
  };
  // Unit 2 has no coef value in the data file, so the parameter lookup fails even though coef is
  // declared.
  const Fail fails[] = {
      {nullptr, "coef", "mode", "paramUnitGetFieldVal(), paramUnit is NULL!\n"},
      {u1, "bogus", "mode", "paramUnitGetFieldVal(), Cannot find paramInfo. (param = bogus\n)"},
      {u1, "coef", "nope", "paramUnitGetFieldVal(), Cannot find fieldInfo. (fieldName = nope\n)"},
      {unit(t, 2), "coef", "mode", "paramUnitGetFieldVal(), Cannot get param. (name = coef)\n"},
      {u1, "coef", "far", nullptr},  // element beyond the array
  };
  for (const Fail& c : fails) {
    SCOPED_TRACE(c.param + std::string(".") + c.field);
    EXPECT_EQ(0, paramUnitGetFieldVal(c.unit, c.param, c.field, &v));
    if (c.message) {
      EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.message));
    }
  }

  // Null units and types give 0 or null from the getters, and the count getter logs its own error.
  EXPECT_EQ(0u, paramUnitGetNumOfParam(nullptr));
  EXPECT_EQ(nullptr, paramUnitGetParamByName(nullptr, "gain"));
  EXPECT_EQ(nullptr, paramUnitGetParamInfo(nullptr, "gain"));
  EXPECT_EQ(nullptr, paramUnitGetParamByIndex(nullptr, 0));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "paramUnitGetNumOfParam(), paramUnit is NULL!\n"));
  EXPECT_EQ(0u, audioTypeGetNumOfParamTree(nullptr));
}

// The clone is deep: the coef buffer is a new allocation holding the same three 16-bit elements,
// and each cloned parameter points back to the copy. refCount is carried over from the original.
TEST_F(ParamUnitTest, CloneIsDeep) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  ParamUnit* u1 = unit(t, 1);
  ParamUnit* copy = paramUnitClone(u1);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, copy->paramId);
  EXPECT_EQ(u1->refCount, copy->refCount);
  ASSERT_EQ(2u, paramUnitGetNumOfParam(copy));
  Param* c = paramUnitGetParamByName(copy, "coef");
  Param* o = paramUnitGetParamByName(u1, "coef");
  EXPECT_NE(o->data, c->data);
  EXPECT_EQ(0, memcmp(o->data, c->data, 3 * sizeof(uint16_t)));
  EXPECT_EQ(copy, c->paramUnit);
  paramUnitRelease(copy);
  EXPECT_EQ(nullptr, paramUnitClone(nullptr));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "paramUnitClone(), Original ParamUnit is NULL\n"));
  EXPECT_EQ(nullptr, paramHashClone(nullptr));
}

// Only units 1 and 2 survive kBadData. Each call returns the lowest free id from t->unusedParamId
// onward and moves the counter past it. 0 is free; 1 and 2 are taken, so 3 follows; then 4 comes,
// leaving the counter at 5.
TEST_F(ParamUnitTest, UnusedIdSkipsTakenIds) {
  AudioType* t = load(kBadData, "Bad");  // units 1 and 2
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(0, utilFindUnusedParamId(t));
  EXPECT_EQ(3, utilFindUnusedParamId(t));
  EXPECT_EQ(4, utilFindUnusedParamId(t));
  EXPECT_EQ(4 + 1, t->unusedParamId);
}

// Of seven pool records only two survive. The one without param_id, and those with abc, -1 and
// 0x100000000 (past 32 bits), have no readable id. The second unit 1 loses to the first. Within
// unit 1, the second gain, the nameless value and the valueless coef are all skipped.
TEST_F(ParamUnitTest, MalformedRecordsAreSkipped) {
  AudioType* t = load(kBadData, "Bad");
  ASSERT_NE(nullptr, t);
  // Units: 1 (first of the two) and 2; the ones without a readable id are dropped.
  EXPECT_EQ(2u, HASH_COUNT(t->paramUnitHash));
  ParamUnit* u1 = unit(t, 1);
  ASSERT_NE(nullptr, u1);
  EXPECT_EQ(1, gainOf(u1));                       // first unit and first value kept
  EXPECT_EQ(1u, paramUnitGetNumOfParam(u1));
  EXPECT_EQ(2, u1->refCount);                     // "NB" and "BT"
  ParamUnit* u2 = unit(t, 2);
  ASSERT_NE(nullptr, u2);
  Param* bad = paramUnitGetParamByName(u2, "gain");
  ASSERT_NE(nullptr, bad);                        // unconvertible value kept, without data
  EXPECT_EQ(nullptr, bad->data);
  EXPECT_EQ(0, u2->refCount);                     // its tree entry duplicated "NB"
  // Tree: "NB" (first wins) and "BT".
  EXPECT_EQ(2u, audioTypeGetNumOfParamTree(t));
  EXPECT_EQ(1, audioTypeGetParamUnit(t, "Band,NB")->paramId);
  EXPECT_EQ(nullptr, audioTypeGetParamUnit(t, "Band,WB"));
  const std::string treeItem = "audioTypeLoadParamTreeHash(), Invalid ParamTree item! ";
  // The tree loses the record with no path, the one with no id and the one with id x1. The
  // duplicate NB with id 2 is also dropped, but it is not among the warnings checked here.
  for (const std::string& warning : {
           treeItem + "(path=NULL, param_id=1)\n",
           treeItem + "(path=WB, param_id=NULL)\n",
           treeItem + "(path=HAC, param_id=x1)\n",
           std::string("audioTypeGetParamHash(), Invalid paramName = NULL, paramValue = 3"),
           std::string("audioTypeGetParamHash(), Invalid paramName = coef, paramValue = NULL"),
       }) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag, warning)) << warning;
  }
}

// Each path repeats all three pairs 5000 times, 170,000 characters in all. The query still
// resolves it to NB,Normal,0 and unit 1.
TEST_F(ParamUnitTest, HugeAndOddPathsDoNotCrash) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  std::string huge;
  for (int i = 0; i < 5000; i++) huge += "Band,NB,Profile,Normal,VolIndex,0,";
  ParamUnit* u = audioTypeGetParamUnit(t, huge.c_str());
  ASSERT_NE(nullptr, u);
  EXPECT_EQ(1, u->paramId);
  std::string tokens;
  for (int i = 0; i < 5000; i++) tokens += "NB,";
  EXPECT_STREQ("", searchParamTree(t, tokens.c_str())->categoryPath);  // truncated to NB,NB,NB
  // These paths have odd piece counts or empty pieces; only the absence of a crash is checked.
  for (const char* odd : {"Band", ",,,", "Band,,Profile,", "Profile,HAC,Band"}) {
    SCOPED_TRACE(odd);
    audioTypeGetParamUnit(t, odd);  // any answer; no crash, no leak
  }
}

// Each round takes an instance, checks the loaded unit, releases the type's tables and
// uninitialises the instance. The next appHandleGetInstance must then load Speech again from the
// same files.
TEST_F(ParamUnitTest, ReloadCyclesReleaseEverything) {
  writeDesc(kVendorDir, "Speech", kDesc);
  writeData(kVendorDir, "Speech", kData);
  for (int i = 0; i < 3; i++) {
    AppHandle* h = appHandleGetInstance();
    AudioType* t = appHandleGetAudioTypeByName(h, "Speech");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1, audioTypeGetParamUnit(t, "Band,NB,Profile,Normal,VolIndex,0")->paramId);
    audioTypeReleaseAudioParam(t);
    EXPECT_EQ(0u, audioTypeGetNumOfParamTree(t));
    EXPECT_EQ(nullptr, t->paramUnitHash);
    EXPECT_EQ(nullptr, audioTypeGetParamUnit(t, "Band,NB"));
    appHandleUninit(h);
  }
}

}  // namespace
