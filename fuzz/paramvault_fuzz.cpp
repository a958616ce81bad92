// Fuzz target of libparamvault-vnd: arbitrary bytes as the description and the
// data file of one audio type, loaded through appHandleParseXml; the loaded
// type then goes through the query (paths of its own categories and tree) and
// the value conversions (every unit's values as text, fields, round trips).
// Input: description bytes, one NUL byte, data bytes (no NUL: all description).
#include <stdint.h>

#include "paramvault_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::sim::Handset* h = pvfuzz::handset();
  pvfuzz::Split in = pvfuzz::splitAtNul(data, size);
  h->writeFile(std::string(pvfuzz::kVendorDir) + "Speech_ParamUnitDesc.xml", in.head);
  h->writeFile(std::string(pvfuzz::kVendorDir) + "Speech_AudioParam.xml", in.tail);

  AppHandle app;
  pvfuzz::loadVendorDir(&app);
  AudioType* t = appHandleGetAudioTypeByName(&app, "Speech");
  if (t != nullptr) {
    audioTypeIsTuningToolSupportedXmlVer(t);
    appHandleDumpAudioTypeList(&app);
    pvfuzz::queryPaths(t, pvfuzz::ownPaths(t));
    pvfuzz::readAllUnits(t);
  }
  appHandleUninit(&app);
  return 0;
}
