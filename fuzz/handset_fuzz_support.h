// The bare simulated handset a fuzz target works in: made on first use, with
// KV_ROOT pointing at it, and removed when the process exits, so a run leaves
// nothing outside its handset root.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "sim/handset.h"

kv::sim::Handset& fuzzHandset();

// Writes a file of the handset (its folders created); traps when it cannot,
// since every later check would then test nothing.
void writeHandsetFile(const std::string& handsetPath, const uint8_t* data, size_t size);
void writeHandsetFile(const std::string& handsetPath, const std::string& content);

// Removes a file of the handset if it is there.
void removeHandsetFile(const std::string& handsetPath);

// The content of a file of the handset ("" when there is none).
std::string readHandsetFile(const std::string& handsetPath);
