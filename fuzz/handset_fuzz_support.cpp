/*
 * Gives fuzz targets one bare handset, built on first use and shared by every run, plus helpers
 * that write, remove and read files in it by handset path. Writing and creation trap on failure,
 * so a broken setup stops the run at once.
 */
#include "handset_fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>

kv::sim::Handset& fuzzHandset() {
  // Destroyed at exit, which removes the root.
  static const std::unique_ptr<kv::sim::Handset> handset = [] {
    // Most inputs are refused with a log line; keep the runs quiet unless asked.
    setenv("KV_LOG_LEVEL", "S", 0);
    std::unique_ptr<kv::sim::Handset> made = kv::sim::Handset::createBare();
    // Every helper dereferences this handset, so a failed creation traps here.
    if (!made) __builtin_trap();
    return made;
  }();
  return *handset;
}

void writeHandsetFile(const std::string& handsetPath, const uint8_t* data, size_t size) {
  writeHandsetFile(handsetPath, std::string(reinterpret_cast<const char*>(data), size));
}

void writeHandsetFile(const std::string& handsetPath, const std::string& content) {
  if (!fuzzHandset().writeFile(handsetPath, content)) __builtin_trap();
}

void removeHandsetFile(const std::string& handsetPath) {
  // The result of unlink is ignored, so removing a file that does not exist is not an error.
  unlink(fuzzHandset().hostPath(handsetPath).c_str());
}

std::string readHandsetFile(const std::string& handsetPath) {
  std::ifstream in(fuzzHandset().hostPath(handsetPath), std::ios::binary);
  // The file is read whole as bytes; the result is empty if it cannot be opened.
  return std::string(std::istreambuf_iterator<char>(in), {});
}
