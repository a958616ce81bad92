// The integrator's files of the staged image: every init service runs a
// program the image carries, and every VINTF fragment declares an interface
// and instance that the image serves, over the transport it declares.
#include <gtest/gtest.h>
#include <hidl/ServiceManagement.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/handset.h"
#include "sim/program.h"

namespace fs = std::filesystem;

namespace {

// Checks the integrator's files in the staged image against each other: the deliverables list, the
// init .rc files and the VINTF manifest fragments. SetUp parses all three into plain structs once
// per test, and the tests then cross-check them. Init services must run carried bin deliverables.
// Passthrough fragments must match a carried hal deliverable and its ABI. The hwbinder fragments
// must equal the names that the started programs log as registered. The last two tests also create
// a simulated handset before they look up passthrough implementations or start the programs.
struct Deliverable {
  std::string kind;
  int abi = 0;
};

// vendor/etc/kv_deliverables.txt: "<name> <kind> <abi>" per deliverable.
std::map<std::string, Deliverable> readDeliverables(const fs::path& image) {
  std::map<std::string, Deliverable> out;
  std::ifstream in(image / "vendor/etc/kv_deliverables.txt");
  std::string name;
  // Reused across lines: each full read of name, kind and abi overwrites both fields before the
  // copy. Reading stops at end of file or at the first line that is not a name, a word and an
  // integer. A name listed twice keeps its last entry, and a missing file leaves the map empty.
  Deliverable d;
  while (in >> name >> d.kind >> d.abi) out[name] = d;
  return out;
}

// startedByTrigger is set when a two-word "start <name>" line appears outside every service
// section of any .rc file in the folder.
struct InitService {
  std::string file, name, program;
  std::set<std::string> options;  // first word of each option line
  bool startedByTrigger = false;
};

// Splits on any whitespace, so a blank or empty line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The "service" sections of the .rc files and the "start" commands of their
// "on" sections.
std::vector<InitService> readInitServices(const fs::path& folder) {
  std::vector<InitService> services;
  // Collected across all files, so a trigger in one file can start a service declared in another;
  // that is why the flags are set only after every file is read.
  std::set<std::string> started;
  // With an error code, a missing folder yields no entries and an empty result instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".rc") continue;
    std::ifstream in(entry.path());
    std::string line;
    InitService* current = nullptr;
    while (std::getline(in, line)) {
      auto w = words(line);
      // w[0] is never empty, so w[0][0] is in range; only lines whose first word starts with '#'
      // count as comments.
      if (w.empty() || w[0][0] == '#') continue;
      // A service line needs a name and a program; words after the program are ignored. A shorter
      // "service" line is taken as an option of the current service, if there is one.
      if (w[0] == "service" && w.size() >= 3) {
        services.push_back({entry.path().filename().string(), w[1], w[2], {}, false});
        // This points into the vector and is used only until the next push_back, which also
        // replaces it, so reallocation never leaves it dangling in use.
        current = &services.back();
      } else if (w[0] == "on") {
        // An "on" section ends the service section, so its commands are not recorded as that
        // service's options.
        current = nullptr;
      } else if (current) {
        // Only the first word is kept, so "user system" adds "user".
        current->options.insert(w[0]);
      } else if (w[0] == "start" && w.size() == 2) {
        // This is reached only outside service sections: in "on" sections or before any section.
        started.insert(w[1]);
      }
    }
  }
  // For example, "start foo" in a.rc marks service foo from b.rc.
  for (auto& s : services) s.startedByTrigger = started.count(s.name) > 0;
  return services;
}

// One entry per instance of a fragment. arch is the transport element's arch attribute, and it
// stays empty when that attribute is absent.
struct Hal {
  std::string file, package, version, interface, instance, transport, arch;
  std::string fqName() const { return package + "@" + version + "::" + interface; }
};

// Returns the text content of the first element child with that name, including the text of its
// descendants. A missing child and an empty one both give "".
std::string childText(xmlNode* parent, const char* name) {
  for (xmlNode* n = parent->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name)) {
      xmlChar* text = xmlNodeGetContent(n);
      std::string out = text ? reinterpret_cast<const char*>(text) : "";
      xmlFree(text);
      return out;
    }
  }
  return "";
}

// Same search as childText, but it returns the node, or null when there is none.
xmlNode* child(xmlNode* parent, const char* name) {
  for (xmlNode* n = parent->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name)) return n;
  return nullptr;
}

// One Hal per <hal>/<interface>/<instance> of the fragments; a fragment that
// does not parse gives a Hal with only its file name.
std::vector<Hal> readFragments(const fs::path& folder) {
  std::vector<Hal> hals;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".xml") continue;
    const std::string file = entry.path().filename().string();
    // NONET keeps the parser off the network and NOERROR silences its error output; a file that
    // fails to parse gives a null doc.
    xmlDoc* doc = xmlReadFile(entry.path().c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // An unparsable file or a root other than manifest is kept as a Hal with only the file name,
    // so the fragments test fails on its empty package.
    if (!root || !xmlStrEqual(root->name, BAD_CAST "manifest")) {
      hals.push_back({file, "", "", "", "", "", ""});
      if (doc) xmlFreeDoc(doc);
      continue;
    }
    for (xmlNode* hal = root->children; hal; hal = hal->next) {
      if (hal->type != XML_ELEMENT_NODE || !xmlStrEqual(hal->name, BAD_CAST "hal")) continue;
      Hal h{file, childText(hal, "name"), childText(hal, "version"), "", "", childText(hal, "transport"), ""};
      if (xmlNode* transport = child(hal, "transport")) {
        // xmlGetProp returns an allocated copy, which is freed after it is copied into arch.
        if (xmlChar* arch = xmlGetProp(transport, BAD_CAST "arch")) {
          h.arch = reinterpret_cast<const char*>(arch);
          xmlFree(arch);
        }
      }
      // h is reused: each instance pushes a copy that carries the hal fields and the current
      // interface name. A hal without an interface or an instance adds nothing, so it is never
      // checked.
      for (xmlNode* iface = hal->children; iface; iface = iface->next) {
        if (iface->type != XML_ELEMENT_NODE || !xmlStrEqual(iface->name, BAD_CAST "interface")) continue;
        h.interface = childText(iface, "name");
        for (xmlNode* inst = iface->children; inst; inst = inst->next) {
          if (inst->type != XML_ELEMENT_NODE || !xmlStrEqual(inst->name, BAD_CAST "instance")) continue;
          xmlChar* text = xmlNodeGetContent(inst);
          h.instance = text ? reinterpret_cast<const char*>(text) : "";
          xmlFree(text);
          hals.push_back(h);
        }
      }
    }
    // Every string has already been copied out, so the whole tree can be freed here.
    xmlFreeDoc(doc);
  }
  return hals;
}

// SetUp runs before each test. A fatal failure in SetUp stops gtest from running that test's body.
class IntegrationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = kv::sim::defaultImageDir();
    deliverables_ = readDeliverables(image_);
    ASSERT_FALSE(deliverables_.empty()) << "no kv_deliverables.txt in " << image_;
    services_ = readInitServices(image_ / "vendor/etc/init");
    hals_ = readFragments(image_ / "vendor/etc/vintf/manifest");
  }
  // Tests call this before they index deliverables_ with operator[], which would otherwise insert
  // an empty entry.
  bool carries(const std::string& name) const { return deliverables_.count(name) > 0; }

  fs::path image_;
  std::map<std::string, Deliverable> deliverables_;
  std::vector<InitService> services_;
  std::vector<Hal> hals_;
};

// Each program of the image has exactly one init service, which runs it with
// a class, a user and a group.
TEST_F(IntegrationFiles, EveryProgramHasOneInitService) {
  std::map<std::string, int> servicesPerProgram;
  for (const InitService& s : services_) {
    SCOPED_TRACE(s.file + ": " + s.name);
    // rfind(prefix, 0) == 0 is a starts-with test. The assert stops the test, because the substr
    // below assumes the prefix.
    ASSERT_EQ(s.program.rfind("/vendor/bin/", 0), 0u) << s.program;
    const std::string program = s.program.substr(strlen("/vendor/bin/"));
    ASSERT_TRUE(carries(program)) << program << " is no deliverable of this build";
    EXPECT_EQ(deliverables_[program].kind, "bin");
    struct stat st {};
    // The leading slash is dropped because joining an absolute path with operator/ would replace
    // image_.
    ASSERT_EQ(stat((image_ / s.program.substr(1)).c_str(), &st), 0) << s.program;
    // Only the owner's execute bit is checked.
    EXPECT_TRUE(st.st_mode & S_IXUSR) << s.program;
    for (const char* option : {"class", "user", "group"})
      EXPECT_TRUE(s.options.count(option)) << option;
    ++servicesPerProgram[program];
  }
  // operator[] yields 0 for a bin deliverable that no service runs, so a missing service and a
  // duplicated one both fail here.
  for (const auto& [name, d] : deliverables_) {
    if (d.kind == "bin") {
      EXPECT_EQ(servicesPerProgram[name], 1) << name;
    }
  }
}

// The OTA tool runs once per boot: never restarted, started by a trigger only.
TEST_F(IntegrationFiles, OtaToolStartsOncePerBoot) {
  if (!carries("ota-result-tool")) GTEST_SKIP() << "this build does not carry ota-result-tool";
  int found = 0;
  for (const InitService& s : services_) {
    if (s.program != "/vendor/bin/ota-result-tool") continue;
    ++found;
    // The test requires all three: oneshot, disabled, and a start from a trigger.
    EXPECT_TRUE(s.options.count("oneshot"));
    EXPECT_TRUE(s.options.count("disabled"));
    EXPECT_TRUE(s.startedByTrigger);
  }
  // Exactly one service may run the tool.
  EXPECT_EQ(found, 1);
}

// Fragments are well formed; a passthrough one names the implementation
// library of a deliverable of its ABI, which exports the entry point the HIDL
// runtime calls.
TEST_F(IntegrationFiles, FragmentsDeclareWhatTheImageCarries) {
  ASSERT_FALSE(hals_.empty());
  for (const Hal& h : hals_) {
    SCOPED_TRACE(h.file + ": " + h.fqName() + "/" + h.instance);
    // Fragments that fail to parse have an empty package; the scoped trace names their file.
    ASSERT_FALSE(h.package.empty()) << "no manifest with a hal";
    EXPECT_NE(h.version.find('.'), std::string::npos);
    EXPECT_EQ(h.interface.rfind("I", 0), 0u);
    EXPECT_EQ(h.instance, "default");
    if (h.transport == "passthrough") {
      const std::string impl = h.package + "@" + h.version + "-impl";
      ASSERT_TRUE(carries(impl)) << impl;
      EXPECT_EQ(deliverables_[impl].kind, "hal");
      // The ABI number must appear as decimal text, so abi 64 needs arch="64".
      EXPECT_EQ(h.arch, std::to_string(deliverables_[impl].abi));
    } else {
      EXPECT_EQ(h.transport, "hwbinder");
      EXPECT_TRUE(h.arch.empty());
    }
  }
  for (const auto& [name, d] : deliverables_) {
    // The length check keeps compare from starting past the end of a short name.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, "-impl") != 0) continue;
    bool declared = false;
    // A fragment of any transport counts as declaring the library.
    for (const Hal& h : hals_) declared |= h.package + "@" + h.version + "-impl" == name;
    EXPECT_TRUE(declared) << name << " has no fragment";
  }
  std::string error;
  // The handset is created before the passthrough lookups and stays alive through them.
  auto handset = kv::sim::Handset::create({}, &error);
  ASSERT_NE(handset, nullptr) << error;
  for (const Hal& h : hals_) {
    if (h.transport == "passthrough") {
      EXPECT_NE(::android::hardware::details::getPassthroughFetch(h.fqName()), nullptr)
          << h.fqName();
    }
  }
}

// Started as init would start them, the services register exactly the
// hwbinder interfaces the fragments declare.
TEST_F(IntegrationFiles, InitServicesRegisterTheDeclaredHwbinderInterfaces) {
  // Keys take the form "fqName/instance", the same form the registration log lines are matched
  // against.
  std::set<std::string> declared;
  for (const Hal& h : hals_)
    if (h.transport == "hwbinder") declared.insert(h.fqName() + "/" + h.instance);
  // This skips only after the declared set is built, and before any process starts.
  if (services_.empty()) GTEST_SKIP() << "this build carries no program";
  std::string error;
  auto handset = kv::sim::Handset::create({}, &error);
  ASSERT_NE(handset, nullptr) << error;
  // The processes stay in this vector until the test ends, so their logs can be read while
  // polling.
  std::vector<std::unique_ptr<kv::sim::ProgramProcess>> running;
  for (const InitService& s : services_) {
    running.push_back(kv::sim::ProgramProcess::start(
        handset->hostPath(s.program), {}, handset->root() + "/" + s.name + ".log", &error));
    ASSERT_NE(running.back(), nullptr) << error;
  }
  // Each call reads every log again. The rest of any line after the marker must equal a key
  // exactly, and the set collapses repeated registrations.
  auto registered = [&] {
    std::set<std::string> seen;
    const std::string marker = "HidlServiceManagement: Registered ";
    for (const auto& p : running) {
      std::istringstream log(p->log());
      std::string line;
      while (std::getline(log, line)) {
        size_t at = line.find(marker);
        if (at != std::string::npos) seen.insert(line.substr(at + marker.size()));
      }
    }
    return seen;
  };
  // Polls every 20 ms until the sets match or 20 s have passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (registered() != declared && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Compared once more so that a timeout reports both sets.
  EXPECT_EQ(registered(), declared);
}

}  // namespace
