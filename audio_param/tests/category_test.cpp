// Category types, groups, categories and aliases loaded from a description
// file; category path normalisation, group paths and the enumeration of all
// category paths.
#include <functional>

#include "fixture.h"

using namespace pvtest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Band: two direct categories with aliases. Profile: two groups and direct
// categories, with HAC both in a group and directly under the type.
// VolIndex: plain, invisible.
const char* const kCategoryDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band" wording="Bandwidth">
      <Category name="NB" wording="Narrow" alias="narrow,,nb8k,"/>
      <Category name="WB" alias="wide"/>
    </CategoryType>
    <CategoryType name="Profile">
      <CategoryGroup name="Handset" wording="HandsetGroup">
        <Category name="Normal" alias="normal"/>
        <Category name="HAC"/>
      </CategoryGroup>
      <Category name="BT" wording="Bluetooth" visible="false"/>
      <!-- a comment between records -->
      <CategoryGroup name="Headset" visible="no">
        <Category name="4pole" alias="hs4"/>
      </CategoryGroup>
      <Category name="HAC" wording="HacDirect" alias="hacd"/>
    </CategoryType>
    <CategoryType name="VolIndex" visible="false">
      <Category name="0"/>
      <Category name="1"/>
      <Category name="2"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="gain" type="int"/>
  </ParamUnit>
</ParamUnitDesc>
)";

// Fixture for one audio type loaded from a description the test supplies. It defaults to
// kCategoryDesc with a plain 1.0 data file.
class CategoryTest : public ParamVaultTest {
 protected:
  // Loads the category description as `name` (and a plain Volume type beside it).
  AudioType* load(const char* name = "Speech", const std::string& desc = kCategoryDesc) {
    // Both files go in the vendor directory; the data file is the same in every test, so only the
    // description varies.
    writeDesc(kVendorDir, name, desc);
    writeData(kVendorDir, name, dataXml("1.0"));
    AudioType* t = appHandleGetAudioTypeByName(instance(), name);
    // EXPECT rather than ASSERT lets a helper that returns a pointer still report the failure; it
    // then returns whatever it found, possibly null.
    EXPECT_NE(nullptr, t);
    return t;
  }

  // With all false, only categories directly under the type are listed; with all true, grouped
  // ones are included. Each list is read by index in its own order.
  static std::vector<std::string> categoryNames(CategoryType* t, bool all) {
    std::vector<std::string> out;
    size_t n = all ? categoryTypeGetNumOfAllCategory(t) : categoryTypeGetNumOfCategory(t);
    for (size_t i = 0; i < n; i++) {
      out.push_back(
          (all ? categoryTypeGetAllCategoryByIndex(t, i) : categoryTypeGetCategoryByIndex(t, i))->name);
    }
    return out;
  }
};

// Takes ownership of the string the normaliser returns, copies its text and frees it. A null
// result becomes "<null>", so it can never match an expected empty path.
std::string normalized(UT_string* s) {
  std::string out = s != nullptr ? utstring_body(s) : "<null>";
  if (s != nullptr) utstring_free(s);
  return out;
}

// Indices follow file order: 0 is Band, 1 is Profile, 2 is VolIndex, and 3 is out of range.
// VolIndex has visible="false", while Band has no visible attribute.
TEST_F(CategoryTest, TypesInFileOrderWithTheirAttributes) {
  AudioType* t = load();
  ASSERT_EQ(3u, audioTypeGetNumOfCategoryType(t));
  CategoryType* band = audioTypeGetCategoryTypeByIndex(t, 0);
  CategoryType* profile = audioTypeGetCategoryTypeByIndex(t, 1);
  CategoryType* vol = audioTypeGetCategoryTypeByIndex(t, 2);
  EXPECT_EQ(nullptr, audioTypeGetCategoryTypeByIndex(t, 3));
  EXPECT_STREQ("Band", band->name);
  EXPECT_STREQ("Bandwidth", band->wording);
  EXPECT_STREQ("Profile", profile->wording);  // wording defaults to the name
  EXPECT_NE(0, band->visible);
  EXPECT_EQ(0, vol->visible);
  EXPECT_EQ(t, band->audioType);
  // Name is a scan, wording the key.
  EXPECT_EQ(band, audioTypeGetCategoryTypeByName(t, "Band"));
  EXPECT_EQ(nullptr, audioTypeGetCategoryTypeByName(t, "Bandwidth"));
  EXPECT_EQ(band, audioTypeGetCategoryTypeByWording(t, "Bandwidth"));
  EXPECT_EQ(nullptr, audioTypeGetCategoryTypeByWording(t, "Band"));
  EXPECT_EQ(nullptr, audioTypeGetCategoryTypeByName(t, "band"));  // case-sensitive
}

// Profile holds BT and the direct HAC at top level. With grouped members it has five categories:
// Normal and HAC from Handset, BT, 4pole from Headset, then the direct HAC.
TEST_F(CategoryTest, CategoriesGroupsAndAliases) {
  AudioType* t = load();
  CategoryType* band = audioTypeGetCategoryTypeByName(t, "Band");
  CategoryType* profile = audioTypeGetCategoryTypeByName(t, "Profile");
  ASSERT_NE(nullptr, profile);

  EXPECT_THAT(categoryNames(profile, false), ElementsAre("BT", "HAC"));
  // Group members stand where their group was read.
  EXPECT_THAT(categoryNames(profile, true), ElementsAre("Normal", "HAC", "BT", "4pole", "HAC"));
  // Index 2 of the two direct categories and index 5 of the five are both past the end.
  EXPECT_EQ(nullptr, categoryTypeGetCategoryByIndex(profile, 2));
  EXPECT_EQ(nullptr, categoryTypeGetAllCategoryByIndex(profile, 5));

  // Groups have their own index and are keyed by wording, so "HandsetGroup" finds Handset while
  // its name "Handset" does not.
  ASSERT_EQ(2u, categoryTypeGetNumOfCategoryGroup(profile));
  CategoryGroup* handset = categoryTypeGetCategoryGroupByIndex(profile, 0);
  CategoryGroup* headset = categoryTypeGetCategoryGroupByIndex(profile, 1);
  EXPECT_EQ(nullptr, categoryTypeGetCategoryGroupByIndex(profile, 2));
  EXPECT_STREQ("Handset", handset->name);
  EXPECT_STREQ("HandsetGroup", handset->wording);
  EXPECT_EQ(profile, handset->categoryType);
  EXPECT_NE(0, headset->visible);  // only "false" hides
  EXPECT_EQ(handset, categoryTypeGetCategoryGroupByWording(profile, "HandsetGroup"));
  EXPECT_EQ(nullptr, categoryTypeGetCategoryGroupByWording(profile, "Handset"));
  // Handset's two members are indexed from 0 in file order; its category lookup is by wording,
  // which for Normal defaults to the name.
  EXPECT_EQ(2u, categoryGroupGetNumOfCategory(handset));
  EXPECT_STREQ("HAC", categoryGroupGetCategoryByIndex(handset, 1)->name);
  EXPECT_EQ(nullptr, categoryGroupGetCategoryByIndex(handset, 2));
  EXPECT_EQ(categoryGroupGetCategoryByIndex(handset, 0),
            categoryGroupGetCategoryByWording(handset, "Normal"));

  // HAC is both in a group and direct: by name the group's comes first.
  Category* hac = categoryTypeGetCategoryByName(profile, "HAC");
  ASSERT_NE(nullptr, hac);
  EXPECT_EQ(CATEGORY_PARENT_TYPE_GROUP, hac->parentType);
  EXPECT_EQ(handset, hac->parent);
  // By wording only direct categories are found.
  EXPECT_EQ(nullptr, categoryTypeGetCategoryByWording(profile, "Normal"));
  Category* bt = categoryTypeGetCategoryByWording(profile, "Bluetooth");
  ASSERT_NE(nullptr, bt);
  EXPECT_EQ(CATEGORY_PARENT_TYPE_TYPE, bt->parentType);
  EXPECT_EQ(profile, bt->parent);
  EXPECT_EQ(0, bt->visible);
  // Lookup by name needs "BT"; the wording "Bluetooth" is not a name.
  EXPECT_EQ(nullptr, categoryTypeGetCategoryByName(profile, "Bluetooth"));

  // "narrow,,nb8k," gives two aliases; aliases belong to their own type.
  EXPECT_EQ(3u, HASH_COUNT(band->categoryAliasHash));
  for (const char* alias : {"narrow", "nb8k"}) {
    CategoryAlias* a = categoryTypeGetCategoryByAlias(band, alias);
    ASSERT_NE(nullptr, a) << alias;
    EXPECT_STREQ("NB", a->category->name);
  }
  EXPECT_STREQ("WB", categoryTypeGetCategoryByAlias(band, "wide")->category->name);
  // An empty alias is not found here, because no empty piece was kept.
  EXPECT_EQ(nullptr, categoryTypeGetCategoryByAlias(band, ""));
  // Alias tables are per type, so Profile does not know WB's "wide", while its own "normal" leads
  // to the grouped Normal.
  EXPECT_EQ(nullptr, categoryTypeGetCategoryByAlias(profile, "wide"));
  EXPECT_EQ(handset, categoryTypeGetCategoryByAlias(profile, "normal")->category->parent);
}

// Odd but legal files: duplicate keys, records without a name, no white space.
TEST_F(CategoryTest, DuplicatesNamelessRecordsAndCompactFiles) {
  // The file has no white space between records and several odd ones. A lists x twice plus a
  // Category with only a wording. B shares A's wording W and holds its only category in a group
  // without a name. The last type has no name. Each of the three nameless records is dropped with
  // one log line.
  AudioType* t =
      load("Speech",
           "<ParamUnitDesc><CategoryTypeList>"
           "<CategoryType name=\"A\" wording=\"W\"><Category name=\"x\" alias=\"\"/>"
           "<Category wording=\"noname\"/><Category name=\"x\" alias=\"y\"/></CategoryType>"
           "<CategoryType name=\"B\" wording=\"W\"><CategoryGroup wording=\"g\"><Category name=\"z\"/>"
           "</CategoryGroup></CategoryType>"
           "<CategoryType wording=\"nameless\"/>"
           "</CategoryTypeList><ParamUnit><Param name=\"gain\" type=\"int\"/></ParamUnit>"
           "</ParamUnitDesc>");
  // The first CategoryType counts although nothing precedes it.
  ASSERT_EQ(2u, audioTypeGetNumOfCategoryType(t));
  CategoryType* a = audioTypeGetCategoryTypeByIndex(t, 0);
  CategoryType* b = audioTypeGetCategoryTypeByIndex(t, 1);
  EXPECT_STREQ("A", a->name);
  EXPECT_EQ(b, audioTypeGetCategoryTypeByWording(t, "W"));  // the later of two keys
  // A keeps both x categories; the wording-only one is gone.
  EXPECT_EQ(2u, categoryTypeGetNumOfCategory(a));
  // The two x records differ by lookup: the wording table keeps the later one (index 1), while the
  // name lookup finds the first (index 0).
  EXPECT_EQ(categoryTypeGetCategoryByIndex(a, 1), categoryTypeGetCategoryByWording(a, "x"));
  EXPECT_EQ(categoryTypeGetCategoryByIndex(a, 0), categoryTypeGetCategoryByName(a, "x"));
  EXPECT_NE(nullptr, categoryTypeGetCategoryByAlias(a, ""));  // an empty alias value is one alias
  EXPECT_EQ(0u, categoryTypeGetNumOfCategoryGroup(b));        // a group without a name is left out
  // B's only category sat in the dropped group, so B has none.
  EXPECT_EQ(0u, categoryTypeGetNumOfAllCategory(b));
  EXPECT_EQ(3u, log_.count("element without name is ignored"));
}

// Null arguments are reported and answered with 0 or null.
struct NullCase {
  // The exact error line the call must log.
  const char* message;
  std::function<bool()> call;  // true when the answer is 0 or null
};

// Each case passes null for one argument only, using the loaded type t or the Profile type ct for
// the rest, so the logged message shows which check fired.
TEST_F(CategoryTest, NullArgumentsAreReported) {
  AudioType* t = load();
  CategoryType* ct = audioTypeGetCategoryTypeByIndex(t, 1);
  const NullCase cases[] = {
      {"audioTypeGetNumOfCategoryType(), audioType is NULL\n",
       [] { return audioTypeGetNumOfCategoryType(nullptr) == 0; }},
      {"audioTypeGetCategoryTypeByIndex(), audioType is NULL\n",
       [] { return !audioTypeGetCategoryTypeByIndex(nullptr, 0); }},
      {"audioTypeGetCategoryTypeByName(), audioType is NULL\n",
       [] { return !audioTypeGetCategoryTypeByName(nullptr, "Band"); }},
      {"audioTypeGetCategoryTypeByName(), name is NULL\n",
       [&] { return !audioTypeGetCategoryTypeByName(t, nullptr); }},
      {"audioTypeGetCategoryTypeByWording(), audioType is NULL\n",
       [] { return !audioTypeGetCategoryTypeByWording(nullptr, "B"); }},
      {"categoryTypeGetNumOfCategory(), categoryType is NULL!\n",
       [] { return categoryTypeGetNumOfCategory(nullptr) == 0; }},
      {"categoryTypeGetNumOfAllCategory(), categoryType is NULL!\n",
       [] { return categoryTypeGetNumOfAllCategory(nullptr) == 0; }},
      {"categoryTypeGetNumOfCategoryGroup(), CategoryType is NULL\n",
       [] { return categoryTypeGetNumOfCategoryGroup(nullptr) == 0; }},
      {"categoryTypeGetCategoryByIndex(), categoryType is NULL!\n",
       [] { return !categoryTypeGetCategoryByIndex(nullptr, 0); }},
      {"categoryTypeGetAllCategoryByIndex(), categoryType is NULL!\n",
       [] { return !categoryTypeGetAllCategoryByIndex(nullptr, 0); }},
      {"categoryTypeGetCategoryGroupByIndex(), CategoryType is NULL\n",
       [] { return !categoryTypeGetCategoryGroupByIndex(nullptr, 0); }},
      {"categoryTypeGetCategoryByName(), categoryType is NULL!\n",
       [] { return !categoryTypeGetCategoryByName(nullptr, "NB"); }},
      {"categoryTypeGetCategoryByName(), name is NULL\n",
       [&] { return !categoryTypeGetCategoryByName(ct, nullptr); }},
      {"categoryTypeGetCategoryByWording(), categoryType is NULL!\n",
       [] { return !categoryTypeGetCategoryByWording(nullptr, "NB"); }},
      {"categoryTypeGetCategoryGroupByWording(), categoryType is NULL!\n",
       [] { return !categoryTypeGetCategoryGroupByWording(nullptr, "g"); }},
      {"categoryTypeGetCategoryByAlias(), categoryType is NULL!\n",
       [] { return !categoryTypeGetCategoryByAlias(nullptr, "a"); }},
      {"categoryTypeGetCategoryByAlias(), alias is NULL\n",
       [&] { return !categoryTypeGetCategoryByAlias(ct, nullptr); }},
      {"categoryGroupGetNumOfCategory(), categoryGroup is NULL!\n",
       [] { return categoryGroupGetNumOfCategory(nullptr) == 0; }},
      {"categoryGroupGetCategoryByIndex(), categoryGroup is NULL!\n",
       [] { return !categoryGroupGetCategoryByIndex(nullptr, 0); }},
      {"categoryGroupGetCategoryByWording(), categoryGroup is NULL!\n",
       [] { return !categoryGroupGetCategoryByWording(nullptr, "x"); }},
      {"utilNormalizeCategoryPathForAudioType(), audioType is NULL\n",
       [] { return !utilNormalizeCategoryPathForAudioType("Band,NB", nullptr); }},
      {"utilNormalizeCategoryPathForAudioType(), categoryPath is NULL\n",
       [&] { return !utilNormalizeCategoryPathForAudioType(nullptr, t); }},
      {"utilNormalizeCategoryGroupPathForAudioType(), categoryPath is NULL\n",
       [&] { return !utilNormalizeCategoryGroupPathForAudioType(nullptr, t); }},
      {"utilCompNormalizeCategoryPath(), categoryPath is NULL (src = NULL, dst = NB)\n",
       [&] { return !utilCompNormalizeCategoryPath(t, nullptr, "NB"); }},
      {"retrieveAllCategoryPath(), audioType is NULL\n",
       [] {
         // A lambda without captures converts to the plain function pointer that the handler
         // argument takes.
         return !retrieveAllCategoryPath(
             nullptr, 0, 0, 0, "", "", [](const char*, const char*, void*) {}, nullptr);
       }},
      {"retrieveAllCategoryPath(), handler is NULL\n",
       [&] { return !retrieveAllCategoryPath(t, 0, 3, 0, "", "", nullptr, nullptr); }},
  };
  // Clearing the log for each case keeps a message from an earlier case from satisfying a later
  // one.
  for (const NullCase& c : cases) {
    log_.clear();
    EXPECT_TRUE(c.call()) << c.message;
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, c.message)) << c.message;
  }
  // These three checks answer 0 on null input but are not held to any message.
  EXPECT_EQ(0, audioTypeIsHardCategoryGroup(nullptr, "NB"));
  EXPECT_EQ(0, audioTypeIsHardCategoryGroup(t, nullptr));
  EXPECT_EQ(0, audioTypeValidCategoryGroupName(t, nullptr));
}

struct PathCase {
  std::string path;
  std::string expected;
};

// huge holds 20000 pairs of unknown types, each "FooN,x,", and longCategory is 65536 characters
// long, so the last case shows long input is handled whole rather than cut at a fixed length.
std::vector<PathCase> categoryPathCases() {
  std::string huge;
  for (int i = 0; i < 20000; i++) huge += "Foo" + std::to_string(i) + ",x,";
  std::string longCategory(1 << 16, 'c');
  // Output order follows the types' file order (Band, Profile, VolIndex), so
  // "VolIndex,2,Band,WB,Profile,BT" gives "WB,BT,2". A pair whose type is unknown is dropped. An
  // unknown category of a known type, or another type's alias, passes through as written.
  return {
      {"Band,NB,Profile,Normal", "NB,Normal"},
      {"Profile,Normal,Band,NB", "NB,Normal"},  // file order, not path order
      {"VolIndex,2,Band,WB,Profile,BT", "WB,BT,2"},
      {"Band,NB,Band,WB", "WB"},              // the later pair wins
      {"Band,narrow", "NB"},                  // alias
      {"Profile,hs4,Band,nb8k", "NB,4pole"},  // aliases of two types
      {"Profile,wide", "wide"},               // an alias of another type is not resolved
      {"Profile,Unknown", "Unknown"},         // unknown categories pass through
      {"VolIndex,3,Foo,Bar", "3"},            // unknown types vanish
      {"band,NB", ""},                        // names are case-sensitive
      {"Band", ""},
      {"", ""},
      {",,", ""},
      {"Band,NB,Profile", "NB"},  // a last piece without partner is ignored
      {",Band,,NB,,", "NB"},      // empty pieces are skipped
      {"Band,NB,Profile,HAC,VolIndex,1,A,B,C,D,E,F,G,H", "NB,HAC,1"},  // more pairs than types
      {huge + "Band,WB," + huge + "Profile," + longCategory, "WB," + longCategory},
  };
}

// Only the first 80 characters of a path go into a failure message, which keeps the huge case
// readable.
TEST_F(CategoryTest, NormalizedPaths) {
  AudioType* t = load();
  for (const PathCase& c : categoryPathCases()) {
    EXPECT_EQ(c.expected, normalized(utilNormalizeCategoryPathForAudioType(c.path.c_str(), t)))
        << c.path.substr(0, 80);
  }
}

// Group normalisation maps each category to its group name, except Speech's Band categories, which
// stand for themselves. A category outside any group, such as BT or VolIndex's 1, is dropped with
// a warning. The result keeps type order, as "WB,Headset" shows.
TEST_F(CategoryTest, NormalizedGroupPaths) {
  AudioType* speech = load();
  const PathCase cases[] = {
      {"Band,NB", "NB"},      // hard group of Speech
      {"Band,narrow", "NB"},  // through its alias
      {"Profile,Normal", "Handset"},
      {"Profile,hs4", "Headset"},   // alias of a grouped category
      {"Profile,HAC", "Handset"},   // the group's HAC comes first
      {"Profile,hacd", "Handset"},  // alias of the direct HAC: its name is in a group
      {"Profile,4pole,Band,WB", "WB,Headset"},
      {"Profile,BT", ""},
      {"Band,NB,Profile,BT,VolIndex,1", "NB"},
      {"Band", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(c.expected, normalized(utilNormalizeCategoryGroupPathForAudioType(c.path.c_str(), speech)))
        << c.path;
  }
  EXPECT_TRUE(
      log_.contains(ANDROID_LOG_WARN, kTag,
                    "utilNormalizeCategoryGroupPathForAudioType(), Cannot get the categroup name of BT "
                    "category!\n"));
  // The warning for 1 appears once, because only one case names VolIndex.
  EXPECT_EQ(1u, log_.count("Cannot get the categroup name of 1 category!"));
}

// Volume gets the same description, so only the type decides. NB is a hard group of Speech, but
// for Volume it maps to no group and is warned about. A valid name is a group wording or, for
// Speech, a hard group: "HandsetGroup" is valid for both types, while the group name "Handset" and
// the category "Normal" are not.
TEST_F(CategoryTest, HardGroupsBelongToSpeechOnly) {
  writeDesc(kVendorDir, "Volume", kCategoryDesc);
  writeData(kVendorDir, "Volume", dataXml("1.0"));
  AudioType* speech = load();
  AudioType* volume = appHandleGetAudioTypeByName(instance(), "Volume");
  ASSERT_NE(nullptr, volume);
  EXPECT_EQ("", normalized(utilNormalizeCategoryGroupPathForAudioType("Band,NB", volume)));
  EXPECT_EQ(1u, log_.count("Cannot get the categroup name of NB category!"));
  struct GroupName {
    AudioType* type;
    const char* name;
    int valid;
    int hard;
  };
  for (const GroupName& g :
       {GroupName{speech, "NB", 1, 1}, GroupName{speech, "WB", 1, 1}, GroupName{speech, "HandsetGroup", 1, 0},
        GroupName{speech, "Handset", 0, 0}, GroupName{speech, "Normal", 0, 0}, GroupName{volume, "NB", 0, 0},
        GroupName{volume, "HandsetGroup", 1, 0}}) {
    EXPECT_EQ(g.valid, audioTypeValidCategoryGroupName(g.type, g.name)) << g.type->name << " " << g.name;
    EXPECT_EQ(g.hard, audioTypeIsHardCategoryGroup(g.type, g.name)) << g.type->name << " " << g.name;
  }
}

// Paths are equal when their normal forms match. Aliases and pair order vanish, and "Band" and ""
// both normalise to the empty path, so they count as equal.
TEST_F(CategoryTest, ComparedAfterNormalization) {
  AudioType* t = load();
  EXPECT_EQ(1, utilCompNormalizeCategoryPath(t, "Band,NB", "Band,NB"));
  EXPECT_EQ(1, utilCompNormalizeCategoryPath(t, "Band,NB,Profile,Normal", "Profile,normal,Band,narrow"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "utilCompNormalizeCategoryPath(), Src path Band,NB,Profile,Normal and dst path "
                            "Profile,normal,Band,narrow are equal to NB,Normal\n"));
  EXPECT_EQ(0, utilCompNormalizeCategoryPath(t, "Band,NB", "Band,WB"));
  EXPECT_EQ(1, utilCompNormalizeCategoryPath(t, "Band", ""));
}

// Collects both forms the handler receives, in call order.
struct Collected {
  std::vector<std::string> paths, fullPaths;
};

// arg is the pointer passed as the last argument of retrieveAllCategoryPath.
void collect(const char* path, const char* fullPath, void* arg) {
  static_cast<Collected*>(arg)->paths.push_back(path);
  static_cast<Collected*>(arg)->fullPaths.push_back(fullPath);
}

// Three types of two categories each give 2×2×2 = 8 paths, with the last type changing fastest.
// Profile's two come in all-category order, the grouped Normal before the direct BT. Full paths
// name each type before its category.
TEST_F(CategoryTest, AllCategoryPathsInOdometerOrder) {
  AudioType* t =
      load("Speech",
           "<ParamUnitDesc><CategoryTypeList>\n"
           "<CategoryType name=\"Band\"><Category name=\"NB\"/><Category name=\"WB\"/></CategoryType>\n"
           "<CategoryType name=\"Profile\"><CategoryGroup name=\"G\"><Category name=\"Normal\"/>"
           "</CategoryGroup><Category name=\"BT\"/></CategoryType>\n"
           "<CategoryType name=\"Vol\"><Category name=\"0\"/><Category name=\"1\"/></CategoryType>\n"
           "</CategoryTypeList><ParamUnit> <Param name=\"gain\" type=\"int\"/> </ParamUnit>"
           "</ParamUnitDesc>");
  Collected all;
  ASSERT_EQ(1, retrieveAllCategoryPath(t, 0, audioTypeGetNumOfCategoryType(t), 0, "", "", collect, &all));
  EXPECT_THAT(all.paths, ElementsAreArray({"NB,Normal,0", "NB,Normal,1", "NB,BT,0", "NB,BT,1", "WB,Normal,0",
                                           "WB,Normal,1", "WB,BT,0", "WB,BT,1"}));
  EXPECT_EQ("Band,NB,Profile,Normal,Vol,0", all.fullPaths.front());
  EXPECT_EQ("Band,WB,Profile,BT,Vol,1", all.fullPaths.back());
  // Each full path normalises to its path.
  for (size_t i = 0; i < all.paths.size(); i++) {
    EXPECT_EQ(all.paths[i], normalized(utilNormalizeCategoryPathForAudioType(all.fullPaths[i].c_str(), t)));
  }
  // Asking for more types than there are fails instead of reading past the table.
  Collected none;
  EXPECT_EQ(0, retrieveAllCategoryPath(t, 0, 4, 0, "", "", collect, &none));
  // The handler never ran, so no partial list of paths is delivered.
  EXPECT_TRUE(none.paths.empty());
}

// With no category types, the enumeration still calls the handler once, with an empty path and
// full path. Any path normalises to empty, since every pair's type is unknown.
TEST_F(CategoryTest, TypeWithoutCategoryTypesHasOneEmptyPath) {
  AudioType* t = load("Speech",
                      "<ParamUnitDesc><CategoryTypeList>\n</CategoryTypeList>"
                      "<ParamUnit> <Param name=\"gain\" type=\"int\"/> </ParamUnit></ParamUnitDesc>");
  EXPECT_EQ(0u, audioTypeGetNumOfCategoryType(t));
  Collected all;
  ASSERT_EQ(1, retrieveAllCategoryPath(t, 0, 0, 0, "", "", collect, &all));
  EXPECT_THAT(all.paths, ElementsAre(""));
  EXPECT_THAT(all.fullPaths, ElementsAre(""));
  EXPECT_EQ("", normalized(utilNormalizeCategoryPathForAudioType("Band,NB", t)));
}

// Records built by hand: null texts become empty copies and release frees
// everything, including categories that sit in two tables (run under ASan).
TEST(CategoryRecords, CreateAndReleaseByHand) {
  CategoryType* type = categoryTypeCreate(nullptr, nullptr, nullptr, 1);
  EXPECT_STREQ("", type->name);
  EXPECT_STREQ("", type->wording);
  CategoryGroup* group = categoryGroupCreate("G", "g", type, 1);
  // HASH_ADD_KEYPTR keys each table on a string inside the record itself, so a record must stay
  // alive while it is listed. Group and category tables are keyed by wording, the all-categories
  // table by name.
  HASH_ADD_KEYPTR(hh, type->categoryGroupHash, group->wording, strlen(group->wording), group);
  Category* grouped = categoryCreate("A", "a", CATEGORY_PARENT_TYPE_GROUP, group, 1);
  Category* direct = categoryCreate("B", nullptr, CATEGORY_PARENT_TYPE_TYPE, type, 0);
  HASH_ADD_KEYPTR(hh, group->categoryHash, grouped->wording, strlen(grouped->wording), grouped);
  // direct was created with a null wording, yet its wording is hashed with strlen, which relies on
  // create storing a string there.
  HASH_ADD_KEYPTR(hh, type->categoryHash, direct->wording, strlen(direct->wording), direct);
  for (Category* c : {grouped, direct}) {
    // The all-categories table uses its own handle hhAll, which lets a category sit in it and in
    // its parent's hh table at once.
    HASH_ADD_KEYPTR(hhAll, type->allCategoryHash, c->name, strlen(c->name), c);
  }
  CategoryAlias* alias = categoryAliasCreate("alias", grouped);
  HASH_ADD_KEYPTR(hh, type->categoryAliasHash, alias->alias, strlen(alias->alias), alias);
  // A is found by name although it sits only in the group and the all-categories table, not among
  // the type's direct categories.
  EXPECT_EQ(grouped, categoryTypeGetCategoryByName(type, "A"));
  categoryTypeRelease(type);
  // Release accepts a null type without effect.
  categoryTypeRelease(nullptr);

  // A null key becomes an empty string, and the value reads back as given.
  StrPair* pair = strPairCreate(nullptr, "v");
  EXPECT_STREQ("", pair->key);
  EXPECT_STREQ("v", pair->value);
  strPairRelease(pair);
}

// Category tables go with their audio type; a second load builds them anew.
TEST_F(CategoryTest, ReleasedWithTheHandleAndRebuiltOnReload) {
  // After uninit, instance_ is cleared so the next lookup works on a fresh load. Profile then
  // counts 5 categories, not 10, so the second load starts from empty tables.
  AudioType* t = load();
  EXPECT_EQ(3u, audioTypeGetNumOfCategoryType(t));
  ASSERT_EQ(1, appHandleUninit(instance_));
  instance_ = nullptr;
  t = appHandleGetAudioTypeByName(instance(), "Speech");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(3u, audioTypeGetNumOfCategoryType(t));
  EXPECT_EQ(5u, categoryTypeGetNumOfAllCategory(audioTypeGetCategoryTypeByName(t, "Profile")));
}

}  // namespace
