// ota-result-tool: run once at start-up; reads no arguments, always exits 0.
#include "OtaResult.h"

int main() { return ota_result_tool_main(); }
