// Test double of libteelog's imsg_log_write: keeps every line in the process.
#pragma once

#include <string>
#include <vector>

namespace capi_test {

struct TeeLogLine {
  int level;
  std::string tag;
  std::string text;
};

std::vector<TeeLogLine> teeLogLines();
void clearTeeLog();
// Whether a line of `tag` contains `text`.
bool teeLogHas(const std::string& tag, const std::string& text);

}  // namespace capi_test
