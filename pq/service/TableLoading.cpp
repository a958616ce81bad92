// The default register tables of the display post-processing engines, copied
// into the table areas of the tuning block at start.
#define LOG_TAG "PQ"
#include <log/log.h>
#include <string.h>

#include <memory>

#include "PictureQuality.h"

namespace vendor::korvalen::hardware::pq::V2_2::implementation {

namespace {

// One copy: `words` words from byte `from` of a record to word `to` of an area.
struct Span {
  size_t from;
  int words;
  int to;
};

// Copies the spans in order, stopping at the first that fails; the last code.
int copySpans(PQAshmemProxy& proxy, ProxyCustBuffer area, const void* record, const Span* spans, size_t count) {
  int code = 0;
  for (size_t i = 0; i < count && code >= 0; i++) {
    const uint8_t* source = static_cast<const uint8_t*>(record) + spans[i].from;
    code = proxy.setTuningArray(area, spans[i].to, source, spans[i].words);
  }
  return code;
}

// A customisation table copied whole into an area.
bool loadCustomTable(PQAshmemProxy& proxy, const char* symbol, ProxyCustBuffer area, int words,
                     const char* name) {
  if (!customisationOpen()) {
    ALOGE("[PQ_SERVICE] can't open libpqcustom.so\n");
    return false;
  }
  const void* table = CustParameters::getSymbol(symbol);
  if (table == nullptr) {
    ALOGE("[PQ_SERVICE] %s is not found in libpqcustom.so\n", symbol);
    return false;
  }
  ALOGD("[PQ_SERVICE] load %s...\n", symbol);
  int code = proxy.setTuningArray(area, 0, static_cast<const uint32_t*>(table), words);
  ALOGD("[PQ_SERVICE] %s:%d\n", name, code);
  return code >= 0;
}

}  // namespace

bool PictureQuality::loadRSZTable() {
  static const Span spans[] = {{0, 56, 0}, {448, 25, 56}, {648, 616, 81}, {3112, 275, 697}, {4212, 13, 972}};
  auto rsz = std::make_unique<CPQRszFW>();
  memset(rsz.get(), 0, sizeof(CPQRszFW));
  rsz->initialize();
  RszInitParam param;
  memset(&param, 0, sizeof param);
  rsz->onInitPlatform(param, nullptr);
  int code = copySpans(*m_AshmemProxy, PROXY_RSZ_CUST, rsz.get(), spans, sizeof spans / sizeof spans[0]);
  ALOGD("[PQ_SERVICE] loadRSZTable:%d\n", code);
  return code >= 0;
}

bool PictureQuality::loadDSTable() {
  auto ds = std::make_unique<CPQDSFW>();
  ds->onInitPlatform();
  int code = m_AshmemProxy->setTuningArray(PROXY_DS_CUST, 0, ds->dsTable.get(), 65);
  static const Span spans[] = {{8, 715, 65}, {2868, 1606, 780}, {9292, 13, 2386}};
  if (code >= 0) code = copySpans(*m_AshmemProxy, PROXY_DS_CUST, ds.get(), spans, sizeof spans / sizeof spans[0]);
  ALOGD("[PQ_SERVICE] loadDSTable:%d\n", code);
  return code >= 0;
}

bool PictureQuality::loadDCTable() {
  auto dc = std::make_unique<CPQDCFW>();
  ADLInitParam param;
  memset(&param, 0, sizeof param);
  ADLInitReg reg;
  dc->onInitPlatform(param, &reg);
  int code = m_AshmemProxy->setTuningArray(PROXY_DC_CUST, 0, dc->initReg.get(), 87);
  if (code >= 0) code = m_AshmemProxy->setTuningArray(PROXY_DC_CUST, 87, dc->curveReg.get(), 87);
  ALOGD("[PQ_SERVICE] loadDCTable:%d\n", code);
  return code >= 0;
}

bool PictureQuality::loadTDSHPTable() {
  return loadCustomTable(*m_AshmemProxy, "tdshpindex", PROXY_TDSHP_CUST, 1752, "loadTDSHPTable");
}

bool PictureQuality::loadCOLORTable() {
  return loadCustomTable(*m_AshmemProxy, "primary_pqindex", PROXY_COLOR_CUST, 2506, "loadCOLORTable");
}

}  // namespace vendor::korvalen::hardware::pq::V2_2::implementation
