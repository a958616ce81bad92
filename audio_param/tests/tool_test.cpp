// The paramvault tool's commands over a directory set written per test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Commands.h"
#include "fixture.h"

namespace pvtest {
namespace {

// Headset has two aliases in one attribute. aec is bit 8 of mode's element 1, and level is bits 0
// to 7 of element 0, so unit 1's mode 0x12,0x100 reads level 18 and aec 1 (on).
const char kDesc[] = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0" tab_name="Speech">
  <CategoryTypeList>
    <CategoryType name="Band" wording="Band">
      <Category name="NB" wording="NB" alias="narrow"/>
      <Category name="WB" wording="WB"/>
    </CategoryType>
    <CategoryType name="Profile" wording="Profile">
      <CategoryGroup name="Handset" wording="Handset">
        <Category name="Normal" wording="Normal"/>
        <Category name="Headset" wording="4-pole headset" alias="HS,4pole"/>
      </CategoryGroup>
      <Category name="Handsfree" wording="Handsfree"/>
    </CategoryType>
    <CategoryType name="VolIndex" wording="Volume">
      <Category name="0"/><Category name="3"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="gain" type="int"/>
    <Param name="mode" type="ushort_array">
      <Field name="aec" array_index="1" bit="8,8" check_list="0,off,1,on"/>
      <Field name="level" array_index="0" bit="0,7"/>
    </Param>
    <Param name="fir" type="short_array"/>
  </ParamUnit>
</ParamUnitDesc>
)";

// Unit 2 is named by two entries, so explain reports it as named twice. No unit gives fir, so
// reading fir fails. The empty path is the default entry and names unit 3.
const char kData[] = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="NB,Normal,0" param_id="1"/>
    <Param path="NB,Normal" param_id="2"/>
    <Param path="WB,Normal" param_id="2"/>
    <Param path="" param_id="3"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="1"><Param name="gain" value="11"/><Param name="mode" value="0x12,0x100"/></ParamUnit>
    <ParamUnit param_id="2"><Param name="gain" value="22"/><Param name="mode" value="0x34,0x0"/></ParamUnit>
    <ParamUnit param_id="3"><Param name="gain" value="33"/><Param name="mode" value="0x5,0x0"/></ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

// Volume's description has no tab_name, which the list shows as a dash.
const char kVolumeDesc[] = R"(<ParamUnitDesc version="1.0"><CategoryTypeList>
<CategoryType name="VolumeParam"><Category name="Common"/></CategoryType></CategoryTypeList>
<ParamUnit><Param name="step" type="uint"/></ParamUnit></ParamUnitDesc>)";
// Its only entry is Common and there is no default, so the empty path finds no unit.
const char kVolumeData[] = R"(<AudioParam version="1.0"><ParamTree><Param path="Common" param_id="0"/>
</ParamTree><ParamUnitPool><ParamUnit param_id="0"><Param name="step" value="4"/></ParamUnit>
</ParamUnitPool></AudioParam>)";

// What one command printed and returned.
struct Printed {
  int rc = 0;
  std::string out;
  std::string err;
};

// Runs one command on `vault`, capturing what it printed.
template <typename Command>
Printed runOn(const pvtool::Vault& vault, Command command) {
  // open_memstream updates out and outSize only on fflush or fclose, so both streams are closed
  // before their buffers are copied into Printed and freed.
  char* out = nullptr;
  char* err = nullptr;
  size_t outSize = 0;
  size_t errSize = 0;
  FILE* o = open_memstream(&out, &outSize);
  FILE* e = open_memstream(&err, &errSize);
  Printed r;
  r.rc = command(vault, pvtool::Output{o, e});
  fclose(o);
  fclose(e);
  r.out = out;
  r.err = err;
  free(out);
  free(err);
  return r;
}

// Speech and Volume are written before the vault is built over the host path of the vendor
// directory.
class ToolTest : public ParamVaultTest {
 protected:
  void SetUp() override {
    ParamVaultTest::SetUp();
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", kData);
    writeDesc(kVendorDir, "Volume", kVolumeDesc);
    writeData(kVendorDir, "Volume", kVolumeData);
    vault_ = std::make_unique<pvtool::Vault>(std::vector<std::string>{handset_->hostPath(kVendorDir)});
  }
  void TearDown() override {
    // The vault is destroyed before the base fixture tears down.
    vault_.reset();
    ParamVaultTest::TearDown();
  }

  template <typename Command>
  Printed run(Command command) {
    return runOn(*vault_, command);
  }

  // An empty field reads the whole parameter.
  Printed get(const std::string& type, const std::string& path, const std::string& param,
          const std::string& field = "") {
    return run([&](const pvtool::Vault& v, pvtool::Output io) {
      return pvtool::cmdGet(v, type, path, param, field, io);
    });
  }
  Printed explain(const std::string& type, const std::string& path) {
    return run([&](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdExplain(v, type, path, io); });
  }

  std::unique_ptr<pvtool::Vault> vault_;
};

TEST_F(ToolTest, ListShowsTypesWithVersions) {
  // cmdList already has the Command shape and is passed directly; the other commands use lambdas
  // to bind their arguments.
  Printed r = run(pvtool::cmdList);
  EXPECT_EQ(0, r.rc);
  EXPECT_THAT(r.out, ::testing::HasSubstr("2 audio types from " + handset_->hostPath(kVendorDir)));
  EXPECT_THAT(r.out, ::testing::HasSubstr("Speech               1.0            1.0         Speech\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("Volume               1.0            1.0         -\n"));
  EXPECT_EQ("", r.err);
}

TEST_F(ToolTest, ParamsListParametersAndFields) {
  Printed r = run([](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdParams(v, "Speech", io); });
  EXPECT_EQ(0, r.rc) << r.err;
  // Fields are listed under their parameter in declaration order, aec before level, each with its
  // element, bit range and check list.
  EXPECT_EQ("Speech: 3 parameters (name  type; fields: name  element  bits  check list)\n"
            "gain  int\n"
            "mode  ushort_array\n"
            "  aec    element 1  bits 8..8  0,off,1,on\n"
            "  level  element 0  bits 0..7\n"
            "fir   short_array\n",
            r.out);
  EXPECT_EQ("", r.err);
  r = run([](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdParams(v, "Nothing", io); });
  EXPECT_EQ(1, r.rc);
  EXPECT_THAT(r.err, ::testing::HasSubstr("unknown audio type \"Nothing\""));
}

TEST_F(ToolTest, CategoriesShowWordingsGroupsAndAliases) {
  // Group members are indented under their group line. Only the start of Headset's alias text is
  // pinned.
  Printed r = run([](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdCategories(v, "Speech", io); });
  EXPECT_EQ(0, r.rc);
  EXPECT_THAT(r.out, ::testing::HasSubstr("Speech: 3 category types"));
  EXPECT_THAT(r.out,
              ::testing::HasSubstr("\nBand  \"Band\"\n  NB             NB  (alias narrow)\n  WB             WB\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nProfile  \"Profile\"\n  group Handset  \"Handset\"\n"
                                          "    Normal         Normal\n"
                                          "    Headset        4-pole headset  (alias "));
  EXPECT_THAT(r.out, ::testing::HasSubstr("  Handsfree      Handsfree\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nVolIndex  \"Volume\"\n  0              0\n"));
}

struct GetCase {
  const char* type;
  const char* path;
  const char* param;
  const char* field;
  int rc;
  const char* out;
  const char* err;  // a part of the message, or "" for none
};

TEST_F(ToolTest, GetAnswersOrExplainsTheFailure) {
  // Band,WB,Profile,Normal,VolIndex,3 has no exact entry and widens to WB,Normal, which is unit 2
  // with gain 22. Band,WB,Profile,Handsfree falls to the default, unit 3, with gain 33.
  // Band,NB,Profile has an odd number of pieces, so it is not a list of pairs.
  const GetCase cases[] = {
      {"Speech", "Band,NB,Profile,Normal,VolIndex,0", "gain", "", 0, "11\n", ""},
      {"Speech", "VolIndex,0,Profile,Normal,Band,narrow", "gain", "", 0, "11\n", ""},
      {"Speech", "Band,WB,Profile,Normal,VolIndex,3", "gain", "", 0, "22\n", ""},
      {"Speech", "Band,NB,Profile,Normal,VolIndex,0", "mode", "", 0, "0x12,0x100\n", ""},
      {"Speech", "Band,NB,Profile,Normal,VolIndex,0", "mode", "aec", 0, "1 (on)\n", ""},
      {"Speech", "Band,NB,Profile,Normal,VolIndex,0", "mode", "level", 0, "18\n", ""},
      {"Speech", "Band,WB,Profile,Handsfree", "gain", "", 0, "33\n", ""},
      {"Speech", "Band,NB,Profile,Normal", "fir", "", 1, "", "unit 2 of Speech has no value for fir"},
      {"Speech", "Band,NB", "mode", "nope", 1, "", "unknown field \"nope\" of Speech parameter mode"},
      {"Speech", "Band,NB", "bogus", "", 1, "", "unknown parameter \"bogus\" of Speech"},
      {"Speech", "Band,XB", "gain", "", 1, "", "unknown category \"XB\" of Band in \"Band,XB\""},
      {"Speech", "Mic,NB", "gain", "", 1, "", "unknown category type \"Mic\" in \"Mic,NB\""},
      {"Speech", "Band,NB,Profile", "gain", "", 1, "", "is not a list of category type,category pairs"},
      {"Nope", "Band,NB", "gain", "", 1, "", "unknown audio type \"Nope\""},
      {"Volume", "", "step", "", 1, "", "no tree entry of Volume answers \"\""},
      {"Volume", "VolumeParam,Common", "step", "", 0, "4\n", ""},
  };
  // Every failure must fit on one line of error output.
  for (const GetCase& c : cases) {
    Printed r = get(c.type, c.path, c.param, c.field);
    SCOPED_TRACE(std::string(c.type) + " " + c.path + " " + c.param + " " + c.field);
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_EQ(c.out, r.out);
    if (*c.err == '\0') {
      EXPECT_EQ("", r.err);
    } else {
      EXPECT_THAT(r.err, ::testing::HasSubstr(c.err));
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << "one line";
    }
  }
}

struct ExplainCase {
  const char* path;
  const char* normalised;
  const char* match;
  const char* entry;
  const char* unit;
};

// match tells how the entry was found: exact, widened to a subset of tokens, or the default. The
// unit line counts the entries naming it; unit 2 is named by both NB,Normal and WB,Normal.
TEST_F(ToolTest, ExplainShowsHowThePathResolved) {
  const ExplainCase cases[] = {
      {"Band,NB,Profile,Normal,VolIndex,0", "NB,Normal,0", "exact", "NB,Normal,0", "1 (named by 1 tree entry)"},
      {"Profile,Normal,Band,narrow", "NB,Normal", "exact", "NB,Normal", "2 (named by 2 tree entries)"},
      {"Band,WB,Profile,Normal,VolIndex,3", "WB,Normal,3", "widened", "WB,Normal", "2 (named by 2 tree entries)"},
      {"Band,WB,Profile,Handsfree", "WB,Handsfree", "default", "", "3 (named by 1 tree entry)"},
  };
  for (const ExplainCase& c : cases) {
    Printed r = explain("Speech", c.path);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(0, r.rc);
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string("normalised   \"") + c.normalised + "\"\n"));
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string("match        ") + c.match));
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string("tree entry   \"") + c.entry + "\"\n"));
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string("unit id      ") + c.unit + "\n"));
  }
  // An unknown category stops explain before anything reaches standard output.
  Printed bad = explain("Speech", "Band,NB,Profile,Kitchen");
  EXPECT_EQ(1, bad.rc);
  EXPECT_EQ("", bad.out);
  EXPECT_THAT(bad.err, ::testing::HasSubstr("unknown category \"Kitchen\" of Profile"));
}


// A tree view over kDesc (the type is named Speech, so NB and WB count as
// groups of their own), with a path that names no group.
const char kTreeView[] = R"(<?xml version="1.0"?>
<ParamTreeView version="1.0">
  <TreeRoot name="Enhance">
    <Sheet switch_audio_type="Speech" switch_param="mode" switch_field="aec"/>
    <Feature name="AEC" feature_option="!NO_AEC" switch_audio_type="Speech" switch_param="mode" switch_field="aec">
      <FieldList>
        <Field audio_type="Speech" param="mode" name="level"/>
        <Field audio_type="Volume" param="step" name="none"/>
      </FieldList>
      <CategoryPathList>
        <Category path="NB,Handset"/>
        <Category path="Kitchen"/>
      </CategoryPathList>
    </Feature>
    <Feature name="Everywhere">
      <CategoryPathList><Category path=""/></CategoryPathList>
    </Feature>
  </TreeRoot>
</ParamTreeView>
)";

// Writes a tree view for Speech and a feature-option file with NO_AEC set to no and DUP given
// twice. It then constructs a new vault with both files already in place.
class ToolTreeTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    vault_.reset();
    ASSERT_TRUE(handset_->writeFile(std::string(kVendorDir) + "Speech_ParamTreeView.xml", kTreeView));
    ASSERT_TRUE(handset_->writeFile(std::string(kVendorDir) + "AudioParamOptions.xml",
                                    "<AudioParamOptions>\n  <Param name=\"NO_AEC\" value=\"no\"/>\n"
                                    "  <Param name=\"DUP\" value=\"no\"/>\n  <Param name=\"DUP\" value=\"yes\"/>\n"
                                    "</AudioParamOptions>\n"));
    vault_ = std::make_unique<pvtool::Vault>(std::vector<std::string>{handset_->hostPath(kVendorDir)});
  }

  Printed applies(const std::string& root, const std::string& feature, const std::string& path) {
    return run([&](const pvtool::Vault& v, pvtool::Output io) {
      return pvtool::cmdApplies(v, "Speech", root, feature, path, io);
    });
  }
};

TEST_F(ToolTreeTest, FeaturesShowValuesAndWhichOfARepeatedNameAnswers) {
  // The three options counted include both DUP entries. The later DUP answers on and the earlier
  // one is marked overridden, while NO_AEC set to no reads as off.
  Printed r = run(pvtool::cmdFeatures);
  EXPECT_EQ(0, r.rc);
  EXPECT_THAT(r.out, ::testing::HasSubstr("3 feature options"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("NO_AEC                           \"no\"     off\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("DUP                              \"no\"     (overridden by a later entry)\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("DUP                              \"yes\"    on\n"));
}

TEST_F(ToolTreeTest, TreeShowsRootsFeaturesFieldsAndPaths) {
  // !NO_AEC is true because NO_AEC is off. Kitchen is flagged as not a list of category groups,
  // and the empty path is shown as everywhere. Volume has no tree-view file, so cmdTree fails for
  // it.
  Printed r = run([](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdTree(v, "Speech", io); });
  EXPECT_EQ(0, r.rc) << r.err;
  EXPECT_EQ("Speech: tree view 1.0, 1 root(s)\n"
            "root Enhance  sheet switch Speech.mode.aec\n"
            "  feature AEC  option !NO_AEC (true)  switch Speech.mode.aec\n"
            "    field    Speech.mode.level\n"
            "    applies  \"NB,Handset\"\n"
            "    applies  \"Kitchen\" (not a list of category groups)\n"
            "  feature Everywhere  switch -\n"
            "    applies  \"\" (everywhere)\n",
            r.out);
  Printed none = run([](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdTree(v, "Volume", io); });
  EXPECT_EQ(1, none.rc);
  EXPECT_THAT(none.err, ::testing::HasSubstr("Volume has no tree view"));
}

TEST_F(ToolTreeTest, AppliesAnswersForACategoryPath) {
  // Band,narrow,Profile,Headset reduces to the group path NB,Handset, which AEC lists.
  // Profile,Handsfree reduces to the empty group path because Handsfree is in no group. AEC does
  // not list that path, while Everywhere does.
  struct Case {
    const char* root;
    const char* feature;
    const char* path;
    int rc;
    const char* out;  // a part of it
    const char* err;  // a part of it, or ""
  } cases[] = {
      {"Enhance", "AEC", "Band,narrow,Profile,Headset", 0, "group path   \"NB,Handset\"\napplies      yes (listed \"NB,Handset\")\n", ""},
      {"Enhance", "AEC", "Band,WB,Profile,Normal", 0, "applies      no\n", ""},
      {"Enhance", "AEC", "Profile,Handsfree", 0, "group path   \"\"\napplies      no\n", ""},
      {"Enhance", "Everywhere", "Band,WB", 0, "applies      yes (listed \"\")\n", ""},
      {"Enhance", "AEC", "Band,XB", 1, "", "unknown category \"XB\" of Band"},
      {"Enhance", "Nope", "", 1, "", "tree root Enhance of Speech has no feature \"Nope\""},
      {"Other", "AEC", "", 1, "", "Speech has no tree root \"Other\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.feature + " " + c.path);
    Printed r = applies(c.root, c.feature, c.path);
    EXPECT_EQ(c.rc, r.rc);
    EXPECT_THAT(r.out, ::testing::HasSubstr(c.out));
    if (*c.err == '\0') {
      EXPECT_EQ("", r.err);
    } else {
      EXPECT_THAT(r.err, ::testing::HasSubstr(c.err));
    }
  }
}
}  // namespace
}  // namespace pvtest

namespace pvtest {
namespace {

// set and setfield on the handset's set save into its custom directory; a set
// loaded from --dir has no handset to save into.
class ToolChangeTest : public ParamVaultTest {
 protected:
  // Only Speech is written; each test builds its own vault.
  void SetUp() override {
    ParamVaultTest::SetUp();
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", kData);
  }
  template <typename Command>
  Printed run(const pvtool::Vault& vault, Command command) {
    return runOn(vault, command);
  }
};

TEST_F(ToolChangeTest, SetSavesIntoTheCustomDirectory) {
  // An empty directory list makes the vault work on the handset's set, so its changes can be
  // saved.
  pvtool::Vault vault({});
  Printed r = run(vault, [](const pvtool::Vault& v, pvtool::Output io) {
    return pvtool::cmdSet(v, "Speech", "Band,NB,Profile,Normal", "gain", "44", io);
  });
  EXPECT_EQ(0, r.rc) << r.err;
  EXPECT_EQ("Speech gain = 44 for Band,NB,Profile,Normal\nsaved /data/vendor/audiohal/audio_param/Speech_AudioParam.xml\n",
            r.out);
  // Band,NB,Profile,Normal is unit 2. Setting aec to 1 sets bit 8 of its element 1, so mode
  // 0x34,0x0 becomes 0x34,0x100 in the saved file, next to the gain of 44.
  r = run(vault, [](const pvtool::Vault& v, pvtool::Output io) {
    return pvtool::cmdSetField(v, "Speech", "Band,NB,Profile,Normal", "mode", "aec", "1", io);
  });
  EXPECT_EQ(0, r.rc) << r.err;
  std::ifstream saved(handset_->hostPath("/data/vendor/audiohal/audio_param/Speech_AudioParam.xml"));
  std::string text((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_THAT(text, ::testing::HasSubstr("<Param name=\"gain\" value=\"44\"/>"));
  EXPECT_THAT(text, ::testing::HasSubstr("<Param name=\"mode\" value=\"0x34,0x100\"/>"));
  // 99999999999 does not fit an int, so that set fails with a message instead of storing anything.
  struct Bad {
    const char* param;
    const char* value;
    const char* message;
  } bad[] = {{"nothing", "1", "has no parameter"}, {"gain", "99999999999", "is not a int value"}};
  for (const Bad& b : bad) {
    r = run(vault, [&](const pvtool::Vault& v, pvtool::Output io) {
      return pvtool::cmdSet(v, "Speech", "Band,NB", b.param, b.value, io);
    });
    EXPECT_EQ(1, r.rc);
    EXPECT_THAT(r.err, ::testing::HasSubstr(b.message));
  }
}

// set and setfield print the value as stored, and say so when the conversion
// changed what was typed.
TEST_F(ToolChangeTest, SetPrintsTheValueAsStored) {
  pvtool::Vault vault({});
  // Typed 0x10 is stored as 16, and the piece x converts to 0. 3 written to the one-bit aec field
  // is stored as 1, and the output notes the conversion.
  struct Case {
    const char* param;
    const char* field;  // null: a parameter set
    const char* typed;
    const char* printed;
  } cases[] = {
      {"gain", nullptr, "0x10", "Speech gain = 16 for Band,NB\n"},
      {"mode", nullptr, "1,x", "Speech mode = 0x1,0x0 for Band,NB (typed \"1,x\": stored as converted)\n"},
      {"mode", nullptr, "0x34,256", "Speech mode = 0x34,0x100 for Band,NB\n"},
      {"mode", "level", "0x12", "Speech mode.level = 18 for Band,NB\n"},
      {"mode", "aec", "3", "Speech mode.aec = 1 for Band,NB (typed \"3\": stored as converted)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Printed r = run(vault, [&](const pvtool::Vault& v, pvtool::Output io) {
      return c.field ? pvtool::cmdSetField(v, "Speech", "Band,NB", c.param, c.field, c.typed, io)
                     : pvtool::cmdSet(v, "Speech", "Band,NB", c.param, c.typed, io);
    });
    EXPECT_EQ(0, r.rc) << r.err;
    EXPECT_EQ(std::string(c.printed) + "saved /data/vendor/audiohal/audio_param/Speech_AudioParam.xml\n", r.out);
  }
  // A parameter the path's unit leaves out stays out: nothing is stored.
  Printed r = run(vault, [](const pvtool::Vault& v, pvtool::Output io) {
    // Band,NB resolves to a unit with no fir value, so the set is refused and no save is reported.
    return pvtool::cmdSet(v, "Speech", "Band,NB", "fir", "1,2", io);
  });
  EXPECT_EQ(1, r.rc);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("paramvault: the unit of \"Band,NB\" holds no fir (its data file leaves it out): nothing stored\n", r.err);
}

// watch names a type to follow; an unknown one, or a count of seconds that is
// not a number, fails with one clear line.
TEST_F(ToolChangeTest, WatchRefusesAnUnknownType) {
  pvtool::Vault vault({});
  // A count of seconds must be a number. With a known type and 1 second, the command returns 0 and
  // names the custom directory it watches.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {{{"Nothing"}, "unknown audio type \"Nothing\""},
               {{"Speech", "soon"}, "\"soon\" is not a number of seconds"}};
  for (const Case& c : cases) {
    Printed r = run(vault, [&](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdWatch(v, c.args, io); });
    EXPECT_NE(0, r.rc);
    EXPECT_EQ("", r.out);
    EXPECT_THAT(r.err, ::testing::HasSubstr(c.message));
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  }
  Printed r = run(vault, [](const pvtool::Vault& v, pvtool::Output io) {
    return pvtool::cmdWatch(v, {"Speech", "1"}, io);
  });
  EXPECT_EQ(0, r.rc) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("watching Speech in /data/vendor/audiohal/audio_param/ (1 s)"));
}

// --dir of a folder that is not there fails with one clear line.
TEST_F(ToolChangeTest, AMissingDirIsRefused) {
  // dirsExist stops at the first bad entry and writes the reason into problem.
  std::string problem;
  EXPECT_FALSE(pvtool::dirsExist({handset_->hostPath(kVendorDir), "/no/such/folder"}, &problem));
  EXPECT_EQ("--dir /no/such/folder: no such directory", problem);
  ASSERT_TRUE(handset_->writeFile("/data/plainfile", "x"));
  EXPECT_FALSE(pvtool::dirsExist({handset_->hostPath("/data/plainfile")}, &problem));
  EXPECT_THAT(problem, ::testing::HasSubstr("not a directory"));
  EXPECT_TRUE(pvtool::dirsExist({handset_->hostPath(kVendorDir)}, &problem));
}

TEST_F(ToolChangeTest, ChangesNeedTheHandset) {
  // A vault loaded from a directory list refuses both set and watch with code 2.
  pvtool::Vault vault({handset_->hostPath(kVendorDir)});
  Printed r = run(vault, [](const pvtool::Vault& v, pvtool::Output io) {
    return pvtool::cmdSet(v, "Speech", "Band,NB", "gain", "1", io);
  });
  EXPECT_EQ(2, r.rc);
  EXPECT_THAT(r.err, ::testing::HasSubstr("works on the handset's set"));
  r = run(vault, [](const pvtool::Vault& v, pvtool::Output io) { return pvtool::cmdWatch(v, {"1"}, io); });
  EXPECT_EQ(2, r.rc);
}

}  // namespace
}  // namespace pvtest
