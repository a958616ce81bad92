// Set-up and checks shared by the libparamvault-vnd fuzz targets: the simulated
// handset, loading a folder of audio parameter files, and running a loaded
// audio type through the query and the text/native conversions.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <paramvault/ParamVault.h>

#include "sim/handset.h"

namespace pvfuzz {

constexpr const char* kVendorDir = "/vendor/etc/audio_param/";
constexpr const char* kCustomDir = "/data/vendor/audiohal/audio_param/";

// The process's handset (no vendor image), created on first use; library
// logging is formatted but not written.
kv::sim::Handset* handset();

// The input split at its first NUL byte (no NUL: all of it is the head).
struct Split {
  std::string head;
  std::string tail;
};
Split splitAtNul(const uint8_t* data, size_t size);

// appHandleInit and appHandleParseXml over the handset's vendor folder.
void loadVendorDir(AppHandle* app);

// Text -> native -> text for one data type (both hex modes); a text that
// converts must come back stable from its own printed form.
void roundTripValue(int dataType, const std::string& text);

// Under the type's read lock: normalises and queries each path, then reads
// every parameter of each unit found as text, its fields, and round-trips it.
void queryPaths(AudioType* type, const std::vector<std::string>& paths);

// Category paths built from the type's own categories, aliases and tree.
std::vector<std::string> ownPaths(AudioType* type);

// Every unit of the type: values as text, fields, round trips.
void readAllUnits(AudioType* type);

}  // namespace pvfuzz
