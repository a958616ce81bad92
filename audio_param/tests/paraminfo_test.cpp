// Parameter and field declarations, the data type conversions, bit fields and
// check lists.
#include <string.h>

#include <memory>

#include "fixture.h"

using namespace pvtest;

namespace {

struct Freer {
  void operator()(void* p) const { free(p); }
};
using CStr = std::unique_ptr<char, Freer>;

// A null text means the case expects no particular message, so the check passes without reading
// the log. Otherwise the message must appear at that priority under kTag.
bool logged(const kv::LogCapture& log, int prio, const char* text) {
  return text == nullptr || log.contains(prio, kTag, text);
}

// ---- Text to native and back ----------------------------------------------

struct ConvCase {
  int type;
  const char* text;
  bool ok;
  // Element count reported by the conversion: 0 for strings and scalars, and the number of pieces
  // for arrays, e.g. 3 for "-1,127,128".
  size_t arraySize;
  const char* hexText;  // utilConvDataToString with hexMode 1 (null: failure expected)
  const char* decText;  // with hexMode 0
  const char* error;    // the logged error, or null
};

// Value-parameterized fixture: each ConvCase from the Types suite below runs TextToNativeToText
// with the log capture of ParamVaultTest.
class Conversion : public ParamVaultTest, public ::testing::WithParamInterface<ConvCase> {};

TEST_P(Conversion, TextToNativeToText) {
  const ConvCase& c = GetParam();
  // A non-null pointer and a nonzero size act as sentinels. A failed conversion must overwrite
  // them with null and 0, which the !c.ok branch checks.
  void* data = reinterpret_cast<void*>(1);
  size_t size = 99;
  ASSERT_EQ(c.ok ? 1 : 0, utilConvDataStringToNative(c.type, c.text, &data, &size)) << c.text;
  EXPECT_TRUE(logged(log_, ANDROID_LOG_ERROR, c.error)) << c.error;
  if (!c.ok) {
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);
    return;
  }
  // From here the converted buffer is owned, so it is freed on every exit path, including failed
  // ASSERTs.
  std::unique_ptr<void, Freer> owned(data);
  EXPECT_EQ(c.arraySize, size);
  // In hexMode 1 unsigned types print as hex (0x1,0xFF for ushort). Signed types and floats print
  // the same in both modes, as the cases show.
  CStr hex(utilConvDataToString(c.type, data, size, 1));
  CStr dec(utilConvDataToString(c.type, data, size, 0));
  ASSERT_TRUE(hex && dec);
  EXPECT_STREQ(c.hexText, hex.get());
  EXPECT_STREQ(c.decText, dec.get());
  // Both printed forms read back to the same native bytes.
  for (const char* printed : {hex.get(), dec.get()}) {
    void* again = nullptr;
    size_t againSize = 0;
    ASSERT_EQ(1, utilConvDataStringToNative(c.type, printed, &again, &againSize)) << printed;
    std::unique_ptr<void, Freer> ownedAgain(again);
    // The round trip must give the same element count as the first conversion, so a printed form
    // that gains or loses a piece fails here.
    ASSERT_EQ(size, againSize) << printed;
    // Strings compare as text. Float and double array values get no byte comparison; only their
    // size is checked.
    if (c.type == TYPE_STR) {
      EXPECT_STREQ((const char*)data, (const char*)again);
    } else if (c.type != TYPE_FLOAT && c.type != TYPE_DOUBLE_ARRAY) {
      // Element byte widths indexed by type value: TYPE_STR is 0 and needs none, and
      // TYPE_DOUBLE_ARRAY is 10 at 8 bytes. Scalars report size 0, so (size ? size : 1) compares
      // exactly one element, e.g. 4 bytes for TYPE_INT.
      const size_t width[] = {0, 4, 4, 4, 1, 1, 2, 2, 4, 4, 8};
      EXPECT_EQ(0, memcmp(data, again, (size ? size : 1) * width[c.type])) << printed;
    }
  }
}

#define CONV_ERR(kind) "utilConvDataStringToNative(), Cannot convert \"%s\" to " kind "!\n"
// Hex prefixes are accepted ("0x10" gives 16), and in short arrays "010" gives 8 as octal.
// Trailing junk is dropped ("12abc" gives 12, "abc" gives 0), while int and uint reject anything
// outside 32 bits. Narrow array elements wrap instead of failing: "300" as ubyte gives 300-256=44,
// and "128" as byte gives -128. In decimal mode a uint array prints signed, so 0x80000000 prints
// as -2147483648. A lone "," for a double array logs a null element instead of a conversion error.
INSTANTIATE_TEST_SUITE_P(
    Types, Conversion,
    ::testing::Values(
        ConvCase{TYPE_STR, "a,b c", true, 0, "a,b c", "a,b c", nullptr},
        ConvCase{TYPE_INT, "0x10", true, 0, "16", "16", nullptr},
        ConvCase{TYPE_INT, "-2147483648", true, 0, "-2147483648", "-2147483648", nullptr},
        ConvCase{TYPE_INT, "12abc", true, 0, "12", "12", nullptr},  // leading digits only
        ConvCase{TYPE_INT, "abc", true, 0, "0", "0", nullptr},
        // Beyond int32: refused on every host, as with a 32-bit long.
        ConvCase{TYPE_INT, "2147483648", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"2147483648\" to int!\n"},
        ConvCase{TYPE_INT, "-2147483649", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"-2147483649\" to int!\n"},
        ConvCase{TYPE_UINT, "-1", true, 0, "4294967295", "4294967295", nullptr},
        ConvCase{TYPE_UINT, "0xFFFFFFFF", true, 0, "4294967295", "4294967295", nullptr},
        ConvCase{TYPE_UINT, "4294967296", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"4294967296\" to uint!\n"},
        ConvCase{TYPE_UINT, "-4294967296", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"-4294967296\" to uint!\n"},
        ConvCase{TYPE_UINT, "--5", true, 0, "0", "0", nullptr},
        ConvCase{TYPE_FLOAT, "1.5", true, 0, "1.500000", "1.500000", nullptr},
        ConvCase{TYPE_FLOAT, "1e999", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"1e999\" to float!\n"},
        ConvCase{TYPE_FLOAT, "1e39", false, 0, nullptr, nullptr,  // beyond float
                 "utilConvDataStringToNative(), Cannot convert \"1e39\" to float!\n"},
        ConvCase{TYPE_BYTE_ARRAY, "-1,127,128", true, 3, "-1,127,-128", "-1,127,-128", nullptr},
        ConvCase{TYPE_BYTE_ARRAY, "3000000000", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"3000000000\" to byte array!\n"},
        ConvCase{TYPE_UBYTE_ARRAY, "300", true, 1, "0x2C", "44", nullptr},  // truncated
        ConvCase{TYPE_UBYTE_ARRAY, "-1", true, 1, "0xFF", "255", nullptr},
        ConvCase{TYPE_SHORT_ARRAY, "0x10,010,10", true, 3, "16,8,10", "16,8,10", nullptr},
        ConvCase{TYPE_USHORT_ARRAY, "1,255", true, 2, "0x1,0xFF", "1,255", nullptr},
        ConvCase{TYPE_USHORT_ARRAY, "x,4294967296", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"4294967296\" to ushort array!\n"},
        ConvCase{TYPE_INT_ARRAY, "12abc,abc", true, 2, "12,0", "12,0", nullptr},
        ConvCase{TYPE_INT_ARRAY, "2147483648", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"2147483648\" to int array!\n"},
        // Places without a piece are zero.
        ConvCase{TYPE_INT_ARRAY, "1,,2", true, 3, "1,2,0", "1,2,0", nullptr},
        ConvCase{TYPE_INT_ARRAY, "7,", true, 2, "7,0", "7,0", nullptr},
        ConvCase{TYPE_UINT_ARRAY, "4294967295,0x80000000,1", true, 3, "0xFFFFFFFF,0x80000000,0x1",
                 "-1,-2147483648,1", nullptr},
        ConvCase{TYPE_UINT_ARRAY, "4294967296", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"4294967296\" to uint array!\n"},
        ConvCase{TYPE_DOUBLE_ARRAY, "1.5,2", true, 2, "1.500000,2.000000", "1.500000,2.000000", nullptr},
        ConvCase{TYPE_DOUBLE_ARRAY, "1.5,abc", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), Cannot convert \"abc\" to double array!\n"},
        ConvCase{TYPE_DOUBLE_ARRAY, "2x", false, 0, nullptr, nullptr,  // whole piece demanded
                 "utilConvDataStringToNative(), Cannot convert \"2x\" to double array!\n"},
        ConvCase{TYPE_DOUBLE_ARRAY, ",", false, 0, nullptr, nullptr,
                 "utilConvDataStringToNative(), elemData is NULL"}));

TEST_F(ParamVaultTest, ConversionEdges) {
  // Sentinels again: TYPE_FIELD must clear both outputs rather than leave them unchanged.
  void* data = reinterpret_cast<void*>(1);
  size_t size = 5;
  // "Field" holds nothing: success with no data.
  EXPECT_EQ(1, utilConvDataStringToNative(TYPE_FIELD, "3", &data, &size));
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0u, size);
  // An unknown type is text.
  ASSERT_EQ(1, utilConvDataStringToNative(TYPE_UNKNOWN, "x", &data, &size));
  EXPECT_STREQ("x", (const char*)data);
  free(data);
  // Empty arrays print as the empty text; other types and "Field" as nothing.
  CStr empty(utilConvDataToString(TYPE_INT_ARRAY, nullptr, 0, 1));
  ASSERT_TRUE(empty);
  EXPECT_STREQ("", empty.get());
  int v = 1;
  EXPECT_EQ(nullptr, utilConvDataToString(TYPE_FIELD, &v, 0, 1));
  EXPECT_EQ(nullptr, utilConvDataToString(TYPE_UNKNOWN, &v, 0, 1));
  // 42 lies past every defined type value and gets the same null result as TYPE_UNKNOWN.
  EXPECT_EQ(nullptr, utilConvDataToString(42, &v, 0, 1));
  EXPECT_EQ(nullptr, utilConvDataToString(TYPE_INT, nullptr, 0, 1));
}

TEST_F(ParamVaultTest, DataTypeNames) {
  // Names are indexed by type value plus one because TYPE_UNKNOWN is -1, so the loop runs from -1
  // through TYPE_FIELD.
  const char* names[] = {"unknown", "string", "int", "uint", "float", "byte_array", "ubyte_array",
                         "short_array", "ushort_array", "int_array", "uint_array", "double_array",
                         "Field"};
  for (int t = TYPE_UNKNOWN; t <= TYPE_FIELD; t++) {
    EXPECT_STREQ(names[t + 1], paramDataTypeToStr(t));
    // Only value types map back from their name. "unknown" and "Field" both map to TYPE_UNKNOWN,
    // so the mapping is not symmetric at the ends.
    EXPECT_EQ(t >= TYPE_STR && t <= TYPE_DOUBLE_ARRAY ? t : TYPE_UNKNOWN, paramDataTypeToEnum(names[t + 1]));
  }
  EXPECT_STREQ("unknown", paramDataTypeToStr(12));
  EXPECT_EQ(TYPE_UNKNOWN, paramDataTypeToEnum("Int"));
  EXPECT_EQ(TYPE_UNKNOWN, paramDataTypeToEnum(nullptr));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "paramDataTypeToEnum(), dataType is NULL\n"));
}

// ---- Parameter values -----------------------------------------------------

TEST_F(ParamVaultTest, ParamValues) {
  ParamInfo* info = paramInfoCreate("p", TYPE_USHORT_ARRAY, nullptr);
  Param* p = paramCreate("p", info, "1,255");
  ASSERT_NE(nullptr, p);
  // "1,255" splits into two ushort elements.
  EXPECT_EQ(2u, p->arraySize);
  CStr hex(paramNewDataStr(p));
  EXPECT_STREQ("0x1,0xFF", hex.get());
  CStr dec(paramNewDataStrWithMode(p, 0));
  EXPECT_STREQ("1,255", dec.get());
  // By value: a new buffer of the given count; the caller frees the old one.
  const uint16_t vals[] = {7, 8, 9};
  // Captured before the call, because afterwards p->data points at the new three-element buffer.
  void* old = p->data;
  ASSERT_EQ(1, paramSetupDataInfoByVal(p, vals, 3));
  free(old);
  EXPECT_EQ(3u, p->arraySize);
  CStr three(paramNewDataStrWithMode(p, 0));
  EXPECT_STREQ("7,8,9", three.get());
  // By text: replaces the value; a failed conversion leaves no value.
  EXPECT_EQ(1, paramSetupDataInfoByStr(p, "4"));
  EXPECT_EQ(1u, p->arraySize);
  // 4294967296 fails to convert, as in the Conversion cases, so the call returns 0 and resets data
  // and size.
  EXPECT_EQ(0, paramSetupDataInfoByStr(p, "4294967296"));
  EXPECT_EQ(nullptr, p->data);
  EXPECT_EQ(0u, p->arraySize);
  paramRelease(p);
  // A value that does not convert still makes a parameter, without data.
  p = paramCreate("p", info, "99999999999");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(nullptr, p->data);
  paramRelease(p);
  paramInfoRelease(info);

  EXPECT_EQ(nullptr, paramCreate("q", nullptr, "1"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "paramCreate(), The paramInfo is NULL, cannot create q param!\n"));
  EXPECT_EQ(0, paramSetupDataInfoByVal(nullptr, vals, 1));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "paramSetupDataInfoByVal(), Param is NULL\n"));
  ParamInfo* field = paramInfoCreate("f", TYPE_FIELD, nullptr);
  // Zero-initialized Param with only paramInfo set. The TYPE_FIELD check rejects it before data or
  // arraySize are used.
  Param f{};
  f.paramInfo = field;
  EXPECT_EQ(0, paramSetupDataInfoByVal(&f, vals, 1));  // not a value type
  paramInfoRelease(field);
  // Only the log entry can be observed; the call returns nothing to check.
  utilShowParamValue(nullptr);
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "utilShowParamValue(), param is NULL\n"));
}

// ---- Bit fields -----------------------------------------------------------

struct BitCase {
  int type;
  const char* value;
  size_t arrayIndex;
  // Inclusive bit range within one array element, with startBit as the lower bit.
  int startBit, endBit;
  bool ok;
  unsigned readVal;      // the field before writing
  unsigned writeVal;
  const char* after;     // the value text after writing (hex mode)
  const char* getMsg;    // warning of the read, error of the write (with the function name replaced)
  const char* setMsg;
};

class BitField : public ParamVaultTest, public ::testing::WithParamInterface<BitCase> {};

// Reads the field, writes writeVal, then reads it again. The first read comes before the write, so
// readVal reflects the original value text.
TEST_P(BitField, ReadWrite) {
  const BitCase& c = GetParam();
  // info is created for each case and released last, after the param and field that refer to it.
  ParamInfo* info = paramInfoCreate("p", c.type, nullptr);
  FieldInfo* field = fieldInfoCreate("f", c.arrayIndex, c.startBit, c.endBit, nullptr, info);
  Param* p = paramCreate("p", info, c.value);
  // Sentinel: a failed read must leave v untouched, which the else branch checks.
  unsigned v = 0xDEAD;
  EXPECT_EQ(c.ok ? 1 : 0, paramGetFieldVal(p, field, &v));
  EXPECT_EQ(c.ok ? 1 : 0, paramSetFieldVal(p, field, c.writeVal));
  if (c.ok) {
    EXPECT_EQ(c.readVal, v);
    CStr after(paramNewDataStr(p));
    EXPECT_STREQ(c.after, after.get());
    ASSERT_EQ(1, paramGetFieldVal(p, field, &v));
    // The expected reread is writeVal masked to the field width. For bits 2..4 the mask is
    // (1<<3)-1 = 7, so 0x1F reads back as 7. A 32-bit range uses ~0u, since shifting 1u by 32
    // would be undefined.
    EXPECT_EQ(c.writeVal & (c.endBit - c.startBit >= 31 ? ~0u : (1u << (c.endBit - c.startBit + 1)) - 1), v);
  } else {
    EXPECT_EQ(0xDEADu, v);
    EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag, std::string("paramGetFieldVal(), ") + c.getMsg));
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, std::string("paramSetFieldVal(), ") + c.setMsg));
  }
  paramRelease(p);
  fieldInfoRelease(field);
  paramInfoRelease(info);
}

// # stringizes the arguments, so the message contains the bit numbers exactly as written in the
// case.
#define BITS_MISMATCH(s, e) \
  "Field's bit information is not match param type. (param=p, start bit=" #s ", end bit=" #e ")\n"
// For uint array "0,0xF0F0", index 1, bits 4..11, the read gives (0xF0F0>>4)&0xFF = 0x0F. Writing
// 0x1A5 keeps its low 8 bits 0xA5, giving 0xFA50. For short "-1" (0xFFFF), bits 8..15 read 0xFF,
// and clearing them leaves 255. The failing cases cover a start after the end, bits past the
// element width (8 for byte, 16 for ushort, 32 for int), a negative start, an index equal to the
// array size, and double arrays, for which read and write log different messages.
INSTANTIATE_TEST_SUITE_P(
    Fields, BitField,
    ::testing::Values(
        // Bits 2..4 take 0b111 from 0x1F; the other bits stay.
        BitCase{TYPE_UBYTE_ARRAY, "0x41", 0, 2, 4, true, 0, 0x1F, "0x5D", nullptr, nullptr},
        BitCase{TYPE_INT_ARRAY, "0x12345678", 0, 0, 31, true, 0x12345678, 0xCAFEBABE, "-889275714", nullptr,
                nullptr},
        BitCase{TYPE_UINT_ARRAY, "0,0xF0F0", 1, 4, 11, true, 0x0F, 0x1A5, "0x0,0xFA50", nullptr, nullptr},
        BitCase{TYPE_SHORT_ARRAY, "-1", 0, 8, 15, true, 0xFF, 0, "255", nullptr, nullptr},
        BitCase{TYPE_BYTE_ARRAY, "1", 0, 4, 3, false, 0, 1, nullptr, BITS_MISMATCH(4, 3),
                BITS_MISMATCH(4, 3)},
        // Bits beyond the element width.
        BitCase{TYPE_BYTE_ARRAY, "1", 0, 0, 8, false, 0, 1, nullptr, BITS_MISMATCH(0, 8),
                BITS_MISMATCH(0, 8)},
        BitCase{TYPE_USHORT_ARRAY, "1", 0, 10, 16, false, 0, 1, nullptr, BITS_MISMATCH(10, 16),
                BITS_MISMATCH(10, 16)},
        BitCase{TYPE_INT_ARRAY, "1", 0, 0, 32, false, 0, 1, nullptr,
                "The startBit >= 32 (param=p, endBit=32)\n", "The startBit >= 32 (param=p, endBit=32)\n"},
        BitCase{TYPE_INT_ARRAY, "1", 0, -1, 3, false, 0, 1, nullptr,
                "The startBit < 0 (param=p, startBit=-1)\n", "The startBit < 0 (param=p, startBit=-1)\n"},
        BitCase{TYPE_INT_ARRAY, "1,2", 2, 0, 3, false, 0, 1, nullptr,
                "Param's array size is less than field index. (param=p, field index=2 >= array size=2)\n",
                "Param's array size is less than field index. (param=p, field index=2 >= array size=2)\n"},
        BitCase{TYPE_DOUBLE_ARRAY, "1", 0, 0, 3, false, 0, 1, nullptr,
                "Param didn't support field info (param=p, type=double_array)\n",
                "Param is not array type, cannot query field value (param=p, type=double_array)\n"}));

// With a null param both calls fail and log at different priorities: the read logs a warning, the
// write an error.
TEST_F(ParamVaultTest, BitFieldNullArguments) {
  unsigned v = 0;
  EXPECT_EQ(0, paramGetFieldVal(nullptr, nullptr, &v));
  EXPECT_EQ(0, paramSetFieldVal(nullptr, nullptr, 1));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_WARN, kTag, "paramGetFieldVal(), param is NULL\n"));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, "paramSetFieldVal(), param is NULL\n"));
}

// ---- Check lists ----------------------------------------------------------

struct CheckCase {
  // Check list text made of alternating value and name pieces, e.g. "1,on,0,off" maps on to 1 and
  // off to 0.
  const char* list;
  const char* name;
  int result;
  unsigned value;
  bool parseError;  // "Cannot parse valStr" logged
};

class CheckList : public ParamVaultTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckList, Lookup) {
  const CheckCase& c = GetParam();
  // No owning ParamInfo is given; the lookup uses only the field's check list.
  FieldInfo* field = fieldInfoCreate("f", 0, 0, 1, c.list, nullptr);
  unsigned v = 0xDEAD;
  EXPECT_EQ(c.result, fieldInfoGetCheckListValue(field, c.name, &v));
  // v changes only on success, so on failure the sentinel must survive.
  EXPECT_EQ(c.result ? c.value : 0xDEADu, v);
  EXPECT_EQ(c.parseError,
            log_.contains(ANDROID_LOG_ERROR, kTag, "fieldInfoGetCheckListValue(), Cannot parse valStr\n"));
  fieldInfoRelease(field);
}

// "oct" maps to 8 because values parse with base prefixes, which makes "010" octal. A name missing
// from a well-formed list logs a parse error, while a list ending on a value with no name
// ("1,on,0") fails quietly. The empty list also logs.
INSTANTIATE_TEST_SUITE_P(Lists, CheckList,
                         ::testing::Values(CheckCase{"1,on,0,off", "off", 1, 0, false},
                                           CheckCase{"1,on,0,off", "on", 1, 1, false},
                                           CheckCase{"0x10,hex,010,oct", "oct", 1, 8, false},
                                           CheckCase{"1,on,0,off", "maybe", 0, 0, true},
                                           CheckCase{"1,on,0", "maybe", 0, 0, false},
                                           CheckCase{"", "on", 0, 0, true}));

TEST_F(ParamVaultTest, CheckListNullsAndGeneration) {
  // A null check list is stored as empty text, not as null.
  FieldInfo* field = fieldInfoCreate("f", 0, 0, 1, nullptr, nullptr);
  EXPECT_STREQ("", field->checkListStr);
  unsigned v;
  EXPECT_EQ(0, fieldInfoGetCheckListValue(nullptr, "a", &v));
  EXPECT_EQ(0, fieldInfoGetCheckListValue(field, nullptr, &v));
  EXPECT_EQ(0, fieldInfoGetCheckListValue(field, "a", nullptr));
  for (const char* m : {"fieldInfoGetCheckListValue(), fieldInfo is NULL\n",
                        "fieldInfoGetCheckListValue(), checkName is NULL\n",
                        "fieldInfoGetCheckListValue(), checkVal is NULL\n"}) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, m)) << m;
  }
  fieldInfoRelease(field);

  // Each generated list holds value,name pairs from 0 to 2^n-1, where each name equals its value;
  // 2 bits gives 0 to 3. Zero and negative counts both give the single pair "0,0".
  const std::pair<int, const char*> gen[] = {{2, "0,0,1,1,2,2,3,3"}, {1, "0,0,1,1"}, {0, "0,0"}, {-3, "0,0"}};
  for (const auto& g : gen) {
    CStr list(utilGenCheckList(g.first));
    EXPECT_STREQ(g.second, list.get()) << g.first;
  }
  CStr wide(utilGenCheckList(16));
  ASSERT_TRUE(wide);
  // The last pair for 16 bits is 2^16-1 = 65535 twice, which makes up the final 11 characters.
  EXPECT_EQ(0, strcmp(wide.get() + strlen(wide.get()) - 11, "65535,65535"));
  EXPECT_EQ(nullptr, utilGenCheckList(32));  // would be gigabytes
}

// ---- Loading the declarations ---------------------------------------------

const char* kDesc = R"(<?xml version="1.0"?>
<ParamUnitDesc version="1.0">
  <CategoryTypeList>
    <CategoryType name="Band">
      <Category name="NB"/>
    </CategoryType>
  </CategoryTypeList>
  <ParamUnit>
    <Param name="gain" type="int"/>
    <Param name="mode" type="integer"/>
    <Param type="int"/>
    <Param name="noType"/>
    <Param name="flags" type="ushort_array">
      <Field name="enable" array_index="0" bit="0,0" check_list="1,on,0,off"/>
      <Field name="level" array_index="0x1" bit="4,7,9"/>
      <Field array_index="0" bit="1,1"/>
      <Field name="noIndex" bit="1,1"/>
      <Field name="bigIndex" array_index="4294967296" bit="1,1"/>
      <Field name="noBit" array_index="0"/>
      <Field name="noEnd" array_index="0" bit="3"/>
      <Field name="noStart" array_index="0" bit=","/>
      <Field name="bigBit" array_index="0" bit="1,4294967296"/>
      <Field name="negative" array_index="0" bit="-1,3"/>
      <Field name="wide" array_index="0" bit="0,40"/>
    </Param>
    <Param name="gain" type="uint"/>
  </ParamUnit>
</ParamUnitDesc>
)";

// Fixture that writes a descriptor and a matching data file for "Speech" into the vendor
// directory, then resolves the type through the handle from instance().
class LoadTest : public ParamVaultTest {
 protected:
  AudioType* load() {
    // Descriptor first, data second, and both before the lookup that loads them.
    writeDesc(kVendorDir, "Speech", kDesc);
    writeData(kVendorDir, "Speech", dataXml("1.0"));
    return appHandleGetAudioTypeByName(instance(), "Speech");
  }
};

TEST_F(LoadTest, DeclarationsAndFields) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  // Elements without name or type are skipped; duplicates are both kept.
  ASSERT_EQ(4u, audioTypeGetNumOfParamInfo(t));
  const char* names[] = {"gain", "mode", "flags", "gain"};
  // "integer" is not a known type name. That declaration still loads, as TYPE_STR, rather than
  // being skipped.
  const int types[] = {TYPE_INT, TYPE_STR, TYPE_USHORT_ARRAY, TYPE_UINT};
  for (size_t i = 0; i < 4; i++) {
    ParamInfo* info = audioTypeGetParamInfoByIndex(t, i);
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ(names[i], info->name);
    EXPECT_EQ(types[i], info->dataType);
    // Each declaration points back to the audio type that loaded it.
    EXPECT_EQ(t, info->audioType);
  }
  EXPECT_EQ(nullptr, audioTypeGetParamInfoByIndex(t, 4));
  EXPECT_EQ(TYPE_UINT, audioTypeGetParamInfoByName(t, "gain")->dataType);  // the later one
  EXPECT_EQ(nullptr, audioTypeGetParamInfoByName(t, "none"));

  ParamInfo* flags = audioTypeGetParamInfoByName(t, "flags");
  ASSERT_NE(nullptr, flags);
  // Fields with bits beyond the element width still load; reading them fails.
  ASSERT_EQ(3u, paramInfoGetNumOfFieldInfo(flags));
  // Of the eleven Field elements, only enable, level and wide pass, kept in document order, so
  // index 2 is wide.
  FieldInfo* enable = paramInfoGetFieldInfoByIndex(flags, 0);
  FieldInfo* level = paramInfoGetFieldInfoByName(flags, "level");
  FieldInfo* wide = paramInfoGetFieldInfoByIndex(flags, 2);
  ASSERT_TRUE(enable && level && wide);
  EXPECT_EQ(nullptr, paramInfoGetFieldInfoByIndex(flags, 3));
  EXPECT_STREQ("1,on,0,off", enable->checkListStr);
  EXPECT_EQ(flags, enable->paramInfo);
  // "0x1" parses as hex to 1, and the third piece of bit="4,7,9" is ignored.
  EXPECT_EQ(1u, level->arrayIndex);
  EXPECT_EQ(4, level->startBit);
  EXPECT_EQ(7, level->endBit);
  EXPECT_STREQ("", level->checkListStr);
  EXPECT_STREQ("wide", wide->name);
  EXPECT_EQ(40, wide->endBit);

  // One message per rejected element, in document order: the nameless and typeless Params first,
  // then the rejected Fields. bit="3" lacks an end and "," lacks a start, while "negative" passes
  // parsing but fails creation.
  const char* errors[] = {
      "audioTypeLoadParamFieldInfoHash(), Cannot find the paramName\n",
      "audioTypeLoadParamFieldInfoHash(), Cannot find the paramType\n",
      "audioTypeLoadParamFieldInfoHash(), Cannot find the fieldName\n",
      "audioTypeLoadParamFieldInfoHash(), Cannot find the array_index\n",
      "audioTypeLoadParamFieldInfoHash(), Cannot convert \"4294967296\" to array_index!\n",
      "audioTypeLoadParamFieldInfoHash(), Cannot find the fieldBit\n",
      "audioTypeLoadParamFieldInfoHash(), No end bit string",
      "audioTypeLoadParamFieldInfoHash(), No start bit string",
      "audioTypeLoadParamFieldInfoHash(), Cannot convert \"1,4294967296\" to endBit!\n",
      "audioTypeLoadParamFieldInfoHash(), Cannot create field information. (name=negative, arrayIndex=0, "
      "startBit=-1, endBit=3, fieldCheckList=)\n"};
  for (const char* e : errors) EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, e)) << e;

  // level reads index 1, bits 4..7, so 0xA0 >> 4 gives 0xA. wide spans bits 0..40, beyond the
  // 16-bit elements, so reading it fails.
  Param* p = paramCreate("flags", flags, "0x35,0xA0");
  unsigned v = 0;
  EXPECT_EQ(1, paramGetFieldVal(p, level, &v));
  EXPECT_EQ(0xAu, v);
  EXPECT_EQ(0, paramGetFieldVal(p, wide, &v));
  paramRelease(p);
}

TEST_F(LoadTest, GettersRejectNulls) {
  AudioType* t = load();
  ASSERT_NE(nullptr, t);
  // The logged message names the audio type, so this path is reached only with a non-null type.
  EXPECT_EQ(nullptr, audioTypeGetParamInfoByName(t, nullptr));
  EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag,
                            "audioTypeGetParamInfoByName(), AudioType = Speech, paramName is NULL\n"));
  EXPECT_EQ(0u, audioTypeGetNumOfParamInfo(nullptr));
  EXPECT_EQ(nullptr, audioTypeGetParamInfoByIndex(nullptr, 0));
  EXPECT_EQ(nullptr, audioTypeGetParamInfoByName(nullptr, "gain"));
  EXPECT_EQ(0u, paramInfoGetNumOfFieldInfo(nullptr));
  EXPECT_EQ(nullptr, paramInfoGetFieldInfoByName(nullptr, "x"));
  for (const char* m : {"audioTypeGetNumOfParamInfo(), audioType is NULL\n",
                        "audioTypeGetParamInfoByIndex(), audioType is NULL\n",
                        "audioTypeGetParamInfoByName(), audioType is NULL\n",
                        "paramInfoGetNumOfFieldInfo(), paramInfo is NULL!\n",
                        "paramInfoGetFieldInfoByName(), paramInfo is NULL!\n"}) {
    EXPECT_TRUE(log_.contains(ANDROID_LOG_ERROR, kTag, m)) << m;
  }
}

TEST_F(LoadTest, ReloadAfterUninitStartsEmpty) {
  ASSERT_NE(nullptr, load());
  // The handle is released and cleared so that instance() builds a new one, which loads the files
  // again.
  appHandleUninit(instance_);
  instance_ = nullptr;
  AudioType* t = appHandleGetAudioTypeByName(instance(), "Speech");
  ASSERT_NE(nullptr, t);
  // 4 rather than 8 shows the reload did not append to the declarations from the first load.
  EXPECT_EQ(4u, audioTypeGetNumOfParamInfo(t));  // not doubled
}

}  // namespace
