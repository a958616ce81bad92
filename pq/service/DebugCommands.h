// The command language of the service's debug dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

class PictureQuality;

// Runs the options as commands under the service's lock (given up on after
// four attempts 500 ms apart) and answers the reply, without its final "\n".
std::string runDebugCommands(PictureQuality& pq, const std::vector<std::string>& options);

// A number of a command line: an optional sign, then hexadecimal after "0x"
// or decimal, the whole text, within the range of a 32-bit word.
bool parseDebugNumber(const std::string& text, int64_t* out);
// An on/off word: a prefix of "on" or "1" is on, of "off" or "0" is off.
bool parseDebugSwitch(const std::string& text, bool* on);

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
