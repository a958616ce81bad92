// The tool-facing text interface on the process instance: values and fields
// read and set as text, categories for menus, check lists, saving only what
// changed, and the compression entry points.
#include <fstream>

#include <paramvault/ParamUnit.h>

#include "fixture.h"

using namespace pvtest;

namespace {

// Band has a and b inside group G and c outside it. The mode field is bits 0 to 1 of coef's
// element 0 and carries a check list.
const char* const kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <CategoryGroup name="G">
        <Category name="a" wording="Alpha"/>
        <Category name="b" wording="Beta"/>
      </CategoryGroup>
      <Category name="c" wording="Gamma"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="list" type="int_array"/>
    <Param name="bytes" type="ubyte_array"/>
    <Param name="coef" type="uint_array">
      <Field name="mode" array_index="0" bit="0,1" check_list="0,off,1,on"/>
    </Param>
  </ParamUnit>
</ParamUnitDesc>
)";

// Only the empty default entry exists, so every path starts on unit 0.
const char* const kData = R"(<?xml version="1.0"?>
<AudioParam version="1.0">
  <ParamTree>
    <Param path="" param_id="0"/>
  </ParamTree>
  <ParamUnitPool>
    <ParamUnit param_id="0">
      <Param name="list" value="5,6,7"/>
      <Param name="bytes" value="1,255"/>
      <Param name="coef" value="0x10"/>
    </ParamUnit>
  </ParamUnitPool>
</AudioParam>
)";

class TextTest : public ParamVaultTest {
 protected:
  void SetUp() override {
    ParamVaultTest::SetUp();
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", kData);
    ASSERT_NE(nullptr, appHandleGetAudioTypeByName(instance(), "Speech"));
  }
  // utilNativeGetParam returns allocated text that the caller frees. A null result becomes
  // "<null>" so that a missing value compares as a string.
  static std::string get(const char* param, const char* path = "Band,a") {
    char* text = utilNativeGetParam("Speech", path, param);
    std::string out = text ? text : "<null>";
    free(text);
    return out;
  }
  // True once a data file for Speech exists in the custom directory.
  bool saved() const {
    return std::ifstream(handset_->hostPath(std::string(kCustomDir) + "Speech_AudioParam.xml")).good();
  }
};

TEST_F(TextTest, ValuesReadAndSetAsText) {
  // ubyte_array values print in hexadecimal, so 255 becomes 0xFF, while int_array values print in
  // decimal.
  EXPECT_EQ("0x1,0xFF", get("bytes"));
  EXPECT_EQ("5,6,7", get("list"));
  struct Case {
    const char* text;
    int result;
    const char* after;
  } cases[] = {
      {"1,2,x", 1, "1,2,0"},       // integer pieces are not checked for trailing text
      {"1,99999999999", 0, "1,2,0"},  // a piece out of range: the conversion fails, nothing changes
  };
  // The cases run in order on one path: the second starts from the 1,2,0 left by the first and,
  // when it fails, leaves that value unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.result, utilNativeSetParam("Speech", "Band,a", "list", c.text));
    EXPECT_EQ(c.after, get("list"));
  }
  EXPECT_EQ("5,6,7", get("list", "Band,c")) << "the other paths keep the shipped value";
  // An unknown parameter, an unknown type and null text all return 0.
  EXPECT_EQ(0, utilNativeSetParam("Speech", "Band,a", "nothing", "1"));
  EXPECT_EQ(0, utilNativeSetParam("Nothing", "Band,a", "list", "1"));
  EXPECT_EQ(0, utilNativeSetParam("Speech", "Band,a", "list", nullptr));
  EXPECT_EQ("<null>", get("nothing"));
}

TEST_F(TextTest, FieldsReadAndSetAsText) {
  EXPECT_EQ(0u, utilNativeGetField("Speech", "Band,b", "coef", "mode"));
  // coef starts at 0x10. Writing 1 into bits 0 to 1 gives 0x10 | 0x1 = 0x11, and bit 4 is left
  // alone.
  EXPECT_EQ(1, utilNativeSetField("Speech", "Band,b", "coef", "mode", "0x1"));
  EXPECT_EQ(1u, utilNativeGetField("Speech", "Band,b", "coef", "mode"));
  EXPECT_EQ("0x11", get("coef", "Band,b")) << "only the field's bits change";
  EXPECT_EQ(0, utilNativeSetField("Speech", "Band,b", "coef", "nothing", "1"));
  EXPECT_EQ(0u, utilNativeGetField("Speech", "Band,b", "coef", "nothing"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "utilNativeGetField(), Query field value fail!\n"));
  EXPECT_STREQ("0,off,1,on", utilNativeGetChecklist("Speech", "coef", "mode"));
  EXPECT_EQ(nullptr, utilNativeGetChecklist("Speech", "coef", "nothing"));
}

// Categories of group G come first as name and wording pairs, then c. An unknown type gives an
// empty string, and a null type gives null.
TEST_F(TextTest, CategoriesForMenusGroupsFirst) {
  char* pairs = utilNativeGetCategory("Speech", "Band");
  EXPECT_STREQ("a,Alpha,b,Beta,c,Gamma", pairs);
  free(pairs);
  pairs = utilNativeGetCategory("Speech", "Nothing");
  EXPECT_STREQ("", pairs);
  free(pairs);
  EXPECT_EQ(nullptr, utilNativeGetCategory("Speech", nullptr));
}

// Only a changed type is saved, into the custom directory.
TEST_F(TextTest, SaveWritesOnlyWhatChanged) {
  // With no change, the save still answers 1 but writes no file.
  EXPECT_EQ(1, utilNativeSaveXml("Speech"));
  EXPECT_FALSE(saved());
  EXPECT_TRUE(log_.contains(ANDROID_LOG_INFO, kTag,
                            "utilNativeSaveXml(), Speech AudioType's parameter not changed, don't save XML\n"));
  ASSERT_EQ(1, utilNativeSetParam("Speech", "Band,a", "list", "9"));
  EXPECT_EQ(1, utilNativeSaveXml("Speech"));
  EXPECT_TRUE(saved());
  // A successful save clears the type's dirty flag.
  EXPECT_EQ(0, appHandleGetAudioTypeByName(instance(), "Speech")->dirty);
  EXPECT_EQ(0, utilNativeSaveXml("Nothing"));
}

TEST_F(TextTest, CompressionIsNotSupportedButAnswersOne) {
  // Both calls answer 1 while logging that compression is unsupported.
  EXPECT_EQ(1, appHandleCompressFiles("/a", "/b"));
  EXPECT_EQ(1, appHandleUncompressFile(nullptr, nullptr));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "appHandleCompressFiles(), Not support on linux (src:/a, dst:/b)\n"));
}

}  // namespace
