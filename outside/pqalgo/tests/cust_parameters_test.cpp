// CustParameters as the service meets it: libpqalgo loaded from the vendor
// library folder of a handset opens libpqcustom beside it. Each case runs in
// its own process, so the library is loaded once per case, after the handset
// has set KV_ROOT.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kv/logcapture.h>
#include <stdint.h>
#include <stdio.h>

#include <fstream>
#include <memory>
#include <string>

#include "pqalgo/PQAlgo.h"
#include "sim/handset.h"

namespace {

const char* const kTables[] = {"pqparam_mapping",          "pqparam_table",  "primary_pqindex",
                               "tdshpindex",               "cust_gamma",     "dcindex",
                               "pqtransition_bright2dark", "pqtransition_dark2bright"};

std::string vendorLibrary(const std::string& file) {
  return std::string(sizeof(void*) == 8 ? "/vendor/lib64/" : "/vendor/lib/") + file;
}

class CustParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    handset_ = kv::sim::Handset::create({}, &error);
    ASSERT_NE(handset_, nullptr) << error;
  }

  // Loads libpqalgo from the handset (it opens libpqcustom while loading) and
  // binds CustParameters by its exported names. The library stays loaded.
  void load() {
    const std::string path = handset_->hostPath(vendorLibrary("libpqalgo.so"));
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    cust_ = static_cast<CustParameters*>(dlsym(lib, "_ZN14CustParameters7mPQCustE"));
    ASSERT_NE(cust_, nullptr) << "CustParameters::mPQCust is exported";
    getSymbol_ = reinterpret_cast<void* (*)(const char*)>(
        dlsym(lib, "_ZN14CustParameters9getSymbolEPKc"));
    ASSERT_NE(getSymbol_, nullptr) << "CustParameters::getSymbol is exported";
  }

  // Replaces (or, with an empty source, removes) the handset's libpqcustom.
  void replaceCustomisationLibrary(const std::string& source) {
    const std::string target = handset_->hostPath(vendorLibrary("libpqcustom.so"));
    ASSERT_EQ(::remove(target.c_str()), 0) << target << " is staged";
    if (source.empty()) return;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary);
    ASSERT_TRUE(in && out) << source;
    out << in.rdbuf();
  }

  size_t custLines() const {
    size_t lines = 0;
    for (const kv::LogEntry& e : log_.entries()) lines += e.tag == "PQCust";
    return lines;
  }

  std::unique_ptr<kv::sim::Handset> handset_;
  kv::LogCapture log_;
  CustParameters* cust_ = nullptr;
  void* (*getSymbol_)(const char*) = nullptr;
};

TEST_F(CustParametersTest, OpensTheLibraryOfTheVendorFolderAndFindsItsTables) {
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_NE(cust_->mLibHandle, 0u);
  EXPECT_EQ(custLines(), 1u);
  for (const char* table : kTables) EXPECT_NE(getSymbol_(table), nullptr) << table;
  const auto* mapping = static_cast<const int32_t*>(getSymbol_("pqparam_mapping"));
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping[0], 75) << "the customised ratios, not the service's built-in ones";

  EXPECT_EQ(getSymbol_("nothing"), nullptr);
  EXPECT_EQ(getSymbol_(nullptr), nullptr);
  EXPECT_EQ(getSymbol_("malloc"), nullptr) << "a symbol of a dependency is no table";
  EXPECT_EQ(getSymbol_("environ"), nullptr) << "a symbol of a dependency is no table";
}

TEST_F(CustParametersTest, WithoutTheLibraryItIsClosedAndFindsNothing) {
  ASSERT_NO_FATAL_FAILURE(replaceCustomisationLibrary(""));
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_EQ(cust_->mLibHandle, 0u);
  EXPECT_EQ(custLines(), 1u);
  for (const char* table : kTables) EXPECT_EQ(getSymbol_(table), nullptr) << table;
  EXPECT_EQ(getSymbol_("nothing"), nullptr);
}

TEST_F(CustParametersTest, ALibraryWithoutTablesIsOpenButFindsNothing) {
  ASSERT_NO_FATAL_FAILURE(replaceCustomisationLibrary(KV_PQCUSTOM_NOSYMBOLS_LIBRARY));
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_NE(cust_->mLibHandle, 0u);
  for (const char* table : kTables) EXPECT_EQ(getSymbol_(table), nullptr) << table;
}

}  // namespace
