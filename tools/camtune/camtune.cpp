// camtune: loads camera tuning libraries by file name from a handset's vendor
// image, as the camera stack does, and shows what they serve.
//
//   camtune [--root DIR] list
//   camtune [--root DIR] info LIBRARY
//   camtune [--root DIR] flicker LIBRARY MODE BINRATIO
//   camtune [--root DIR] compare LIBRARY LIBRARY
//
// Without --root a handset is started from the staged image for the run.
#include "camtune.h"
#include "cli.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/handset.h"
#include "tuning_library.h"

namespace camtune {

namespace {

// info walks kinds 0 to kKinds - 1; list and compare look only at kinds 0, 1, 2, 4, 6 and 10.
constexpr int kKinds = CAMERA_DATA_TYPE_NUM;

// Returns 2, so any caller can return it directly as the exit status for bad arguments.
int usage() {
  fprintf(stderr,
          "usage: camtune [--root DIR] list\n"
          "       camtune [--root DIR] info LIBRARY\n"
          "       camtune [--root DIR] flicker LIBRARY MODE BINRATIO\n"
          "       camtune [--root DIR] compare LIBRARY LIBRARY\n"
          "LIBRARY is a file name in the handset's vendor library folder (rawtune_gc5005sub)\n"
          "or a path. info prints, per data kind, the size served, the status and a digest;\n"
          "flicker the parameter set of a sensor mode (0-9) and bin ratio (1, 2); compare\n"
          "which records and flicker sets two libraries share.\n");
  return 2;
}

// The whole text must be a base-10 number in -1000 to 1000; "", "3x" and anything strtol clamps on
// overflow are refused.
bool number(const char* text, int* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < -1000 || v > 1000) return false;
  *out = static_cast<int>(v);
  return true;
}

// On failure the error is printed here, so callers just return 1.
std::unique_ptr<TuningLibrary> load(const std::string& name) {
  std::string error;
  std::unique_ptr<TuningLibrary> lib = TuningLibrary::open(name, &error);
  if (!lib) fprintf(stderr, "camtune: %s\n", error.c_str());
  return lib;
}

// The flicker set of a pair, or empty when the library has none for it.
std::vector<int32_t> flickerSet(const TuningLibrary& lib, int mode, int binRatio) {
  if (!lib.flickerPara()) return {};
  FLICKER_PARA_T set;
  if (lib.flickerPara()(mode, binRatio, &set) != 0) return {};
  return std::vector<int32_t>(set.words, set.words + 35);
}

// Pairs with no set are skipped, and each set is compared against those kept so far; if every pair
// returns one set, the count is 1.
int distinctFlickerSets(const TuningLibrary& lib) {
  std::vector<std::vector<int32_t>> seen;
  for (int mode = 0; mode < kFlickerModes; ++mode)
    for (int bin = 1; bin <= kFlickerBinRatios; ++bin) {
      std::vector<int32_t> set = flickerSet(lib, mode, bin);
      if (set.empty()) continue;
      bool known = false;
      for (const auto& s : seen) known = known || s == set;
      if (!known) seen.push_back(set);
    }
  return static_cast<int>(seen.size());
}

// Returns 1 when there is no library or when any one fails to load, stopping at that library.
int list() {
  std::vector<std::string> names = installedLibraries();
  if (names.empty()) {
    printf("no camera tuning libraries in the vendor image\n");
    return 1;
  }
  printf("%-20s %-8s %-7s %s\n", "library", "id", "flicker", "digests of kinds 0 1 2 4 6 10");
  for (const std::string& name : names) {
    std::unique_ptr<TuningLibrary> lib = load(name);
    if (!lib) return 1;
    printf("%-20s 0x%04" PRIx32 "   ", name.c_str(), lib->sensorId());
    if (lib->flickerPara())
      printf("%d sets  ", distinctFlickerSets(*lib));
    else
      printf("none     ");
    // serve's status is ignored here; a kind with no bytes is digested as an empty vector.
    for (int kind : {0, 1, 2, 4, 6, 10}) {
      std::vector<uint8_t> bytes;
      lib->serve(kind, &bytes);
      // Only the upper 32 bits of each 64-bit digest are printed, to keep one row per library.
      printf(" %08" PRIx32, static_cast<uint32_t>(digest(bytes) >> 32));
    }
    printf("\n");
  }
  return 0;
}

// Every kind is listed: "none" where no bytes came back, with the status shown either way.
int info(const std::string& name) {
  std::unique_ptr<TuningLibrary> lib = load(name);
  if (!lib) return 1;
  printf("%s (%s)\nsensor id %" PRIu32 " (0x%04" PRIx32 "), getFlickerParaFunc %s\n",
         lib->name().c_str(), lib->path().c_str(), lib->sensorId(), lib->sensorId(),
         lib->flickerPara() ? "exported" : "not exported");
  printf("%-5s %-9s %-7s %s\n", "kind", "bytes", "status", "digest");
  for (int kind = 0; kind < kKinds; ++kind) {
    std::vector<uint8_t> bytes;
    uint32_t status = lib->serve(kind, &bytes);
    if (bytes.empty())
      printf("%-5d %-9s %-7" PRIu32 " -\n", kind, "none", status);
    else
      printf("%-5d %-9zu %-7" PRIu32 " %016" PRIx64 "\n", kind, bytes.size(), status,
             digest(bytes));
  }
  return 0;
}

// Both numbers are parsed before loading, so bad text exits with usage's 2; a mode or ratio the
// library does not serve shows up as an empty set.
int flicker(const std::string& name, const char* modeText, const char* binText) {
  int mode, bin;
  if (!number(modeText, &mode) || !number(binText, &bin)) return usage();
  std::unique_ptr<TuningLibrary> lib = load(name);
  if (!lib) return 1;
  if (!lib->flickerPara()) {
    fprintf(stderr, "camtune: %s exports no getFlickerParaFunc\n", lib->name().c_str());
    return 1;
  }
  std::vector<int32_t> set = flickerSet(*lib, mode, bin);
  if (set.empty()) {
    fprintf(stderr, "camtune: %s has no flicker parameters for mode %d, bin ratio %d\n",
            lib->name().c_str(), mode, bin);
    return 1;
  }
  // The groups cover words 0 to 34 without gaps, all 35 words flickerSet returns.
  const struct {
    const char* label;
    int from, to;
  } groups[] = {{"levels", 0, 8},  {"varying", 9, 12}, {"fixed", 13, 16}, {"varying", 17, 24},
                {"fixed", 25, 28}, {"fixed", 29, 32},  {"counts", 33, 34}};
  printf("%s mode %d bin ratio %d\n", lib->name().c_str(), mode, bin);
  for (const auto& g : groups) {
    printf("  words %2d-%2d %-8s", g.from, g.to, g.label);
    for (int i = g.from; i <= g.to; ++i) printf(" %d", set[static_cast<size_t>(i)]);
    printf("\n");
  }
  return 0;
}

int compare(const std::string& a, const std::string& b) {
  std::unique_ptr<TuningLibrary> left = load(a), right = load(b);
  if (!left || !right) return 1;
  printf("%s / %s\n", left->name().c_str(), right->name().c_str());
  for (int kind : {0, 1, 2, 4, 6, 10}) {
    std::vector<uint8_t> x, y;
    left->serve(kind, &x);
    right->serve(kind, &y);
    printf("  kind %-2d %s\n", kind, x == y ? "same" : "different");
  }
  // A pair where only one library has a set counts as different; a pair where neither has one is
  // skipped.
  int same = 0, pairs = 0;
  for (int mode = 0; mode < kFlickerModes; ++mode)
    for (int bin = 1; bin <= kFlickerBinRatios; ++bin) {
      std::vector<int32_t> x = flickerSet(*left, mode, bin), y = flickerSet(*right, mode, bin);
      if (x.empty() && y.empty()) continue;
      ++pairs;
      if (x == y) ++same;
    }
  if (pairs == 0)
    printf("  flicker: neither serves flicker parameters\n");
  else if (same == 20)
    printf("  flicker: the same parameters for all 20 (mode, bin ratio) pairs\n");
  else
    printf("  flicker: %d of 20 pairs the same\n", same);
  return 0;
}

}  // namespace

// parseRoot gives the root and the index of the first argument after it; command and argument
// count are checked before any handset is started or joined.
int runCommandLine(int argc, char** argv) {
  const kv::cli::CommandLine line = kv::cli::parseRoot(argc, argv);
  const std::string& root = line.root;
  const int first = line.first;
  if (first >= argc) return usage();
  const std::string command = argv[first];
  const int rest = argc - first - 1;
  char** args = argv + first + 1;
  bool known = (command == "list" && rest == 0) || (command == "info" && rest == 1) ||
               (command == "flicker" && rest == 3) || (command == "compare" && rest == 2);
  if (!known) return usage();

  std::string error;
  // Without --root a handset is created for the run; otherwise the one at root is joined, and
  // either stays alive until the command returns.
  std::unique_ptr<kv::sim::Handset> handset =
      root.empty() ? kv::sim::Handset::create({}, &error) : kv::sim::Handset::join(root, true, &error);
  if (!handset) {
    fprintf(stderr, "camtune: %s\n", error.c_str());
    return 1;
  }
  if (command == "list") return list();
  if (command == "info") return info(args[0]);
  if (command == "flicker") return flicker(args[0], args[1], args[2]);
  // Only compare can remain after the check of known commands.
  return compare(args[0], args[1]);
}

}  // namespace camtune
