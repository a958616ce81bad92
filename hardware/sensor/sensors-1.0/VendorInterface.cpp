/*
 * Binds the magnetometer calibration library at run time and forwards calibration and fusion calls
 * to its function table. The singleton's constructor reads the kernel's libinfo record, checks the
 * name, loads lib<name>.so and resolves the table symbol. If the table has an initLib entry, it is
 * given the record's layout, its device id and whether a hardware gyroscope is present. Every
 * later call first checks that the table and the entry exist and answers -1 otherwise. Setters
 * receive samples as libSensorData, and getter results are copied back field by field.
 */
#include "VendorInterface.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <kv/path.h>

#include "SensorList.h"

#define LOG_TAG "VendorInterface"
#include <log/log.h>

namespace {

constexpr char kLibInfoPath[] = "/sys/class/sensor/m_mag_misc/maglibinfo";

// Only the timestamp, the three data values and the status cross into the library's sample.
libSensorData toLibSample(const sensorData& s) {
  libSensorData sample;
  sample.timestamp = s.timestamp;
  sample.x = s.data[0];
  sample.y = s.data[1];
  sample.z = s.data[2];
  sample.status = s.status;
  return sample;
}

}  // namespace

VendorInterface* VendorInterface::VendorInterfaceInstance = nullptr;

// Creates and binds the instance on the first call; later calls return the same one until
// destroyInstance.
VendorInterface* VendorInterface::getInstance() {
  if (!VendorInterfaceInstance) VendorInterfaceInstance = new VendorInterface();
  return VendorInterfaceInstance;
}

// Clearing the pointer lets a later getInstance build and bind a fresh instance.
void VendorInterface::destroyInstance() {
  delete VendorInterfaceInstance;
  VendorInterfaceInstance = nullptr;
}

VendorInterface::VendorInterface() {
  ALOGI("VendorInterface constructor.");
  bind();
}

// Only a successful bind stores the handle, and failed binds close or never open it, so this is
// the single dlclose of a bound library.
VendorInterface::~VendorInterface() {
  if (mLibHandle) dlclose(mLibHandle);
}

bool VendorInterface::readLibInfo(LibInfo* info) {
  int fd;
  // Retries only on EINTR; any other open failure ends with false.
  do {
    fd = kv_open(kLibInfoPath, O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    ALOGE("open vendor libinfo fail\n");
    return false;
  }
  // Zeroed first so a short read leaves the rest at zero; for example, a 64-byte read leaves
  // layout and deviceId at 0.
  memset(info, 0, sizeof *info);
  ssize_t len;
  do {
    len = read(fd, info, sizeof *info);
  } while (len < 0 && errno == EINTR);
  close(fd);
  // Any positive length is accepted, including a record shorter than 72 bytes.
  if (len < 1) {
    ALOGE("read libinfo err, len = %d\n", static_cast<int>(len));
    return false;
  }
  // Forces a terminator into the last of the 64 name bytes, so strlen stays inside the buffer even
  // if the kernel wrote none.
  info->name[sizeof info->name - 1] = '\0';
  // Names of up to 57 characters pass, which with the lib prefix and .so suffix gives a file name
  // of at most 63 characters.
  if (strlen(info->name) > kMaxNameLength) {
    ALOGE("invalid libname, length too long\n");
    ALOGE("invalid libname, length too long\n");
    return false;
  }
  // The name is a base name looked up in the library search path only; a
  // path would load whatever file it names.
  if (strchr(info->name, '/')) {
    ALOGE("invalid libname, not a file name\n");
    return false;
  }
  return true;
}

void VendorInterface::bind() {
  LibInfo info;
  if (!readLibInfo(&info)) return;

  // Holds the 64 name bytes plus the six characters of lib and .so and the terminator; snprintf
  // truncates rather than writing past the end.
  char file[sizeof info.name + 8];
  snprintf(file, sizeof file, "lib%s.so", info.name);
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies fails
  // here rather than at its first call.
  void* handle = dlopen(file, RTLD_NOW);
  if (!handle) {
    ALOGE("get lib_interface fail dlopen operation.\n");
    return;
  }
  // Clears any earlier dynamic-linker error before the symbol lookup.
  dlerror();
  auto* table = static_cast<const MagLibApiInterface*>(dlsym(handle, MAG_LIB_API_SYMBOL));
  if (!table) {
    ALOGE("get lib_interface fail dlsym operation.\n");
    dlclose(handle);
    return;
  }
  // Handle and table are stored together only after both lookups succeeded, so isBound implies a
  // loaded library.
  mLibHandle = handle;
  mLibInterface = table;
  ALOGI("get lib_interface success.");
  if (table->initLib) {
    LibInitParams params{};
    params.layout = info.layout;
    params.deviceId = info.deviceId;
    // Tells the library whether SensorList reports a hardware gyroscope.
    params.hwGyro = SensorList::getInstance()->hwGyroSupported() ? 1 : 0;
    table->initLib(&params);
  }
}

// A pointer-to-member picks the table entry; a null table or null entry returns -1 without reading
// the sample.
int VendorInterface::callSetter(Setter entry, const sensorData* sample) {
  if (!mLibInterface || !(mLibInterface->*entry)) return -1;
  libSensorData s = toLibSample(*sample);
  return (mLibInterface->*entry)(&s);
}

// The library writes into a zeroed local record; out receives its timestamp, the first `values`
// floats and the status, so with values 3 only data[0..2] of the caller's record change.
int VendorInterface::callGetter(Getter entry, sensorData* out, int values) {
  if (!mLibInterface || !(mLibInterface->*entry)) return -1;
  sensorData result;
  memset(&result, 0, sizeof result);
  int r = (mLibInterface->*entry)(&result);
  out->timestamp = result.timestamp;
  memcpy(out->data, result.data, static_cast<size_t>(values) * sizeof(float));
  out->status = result.status;
  return r;
}

// Does no initialisation of its own, since bind already called initLib when the table has one; it
// reports only whether a table is bound.
int VendorInterface::magInitLib() { return mLibInterface ? 0 : -1; }

int VendorInterface::magEnableLib(int en) {
  if (!mLibInterface || !mLibInterface->enableLib) return -1;
  return mLibInterface->enableLib(en);
}

int VendorInterface::getMagOffset(float* offset) {
  if (!mLibInterface || !mLibInterface->caliApiGetOffset) return -1;
  return mLibInterface->caliApiGetOffset(offset);
}

int VendorInterface::setMagOffset(float* offset) {
  if (!mLibInterface || !mLibInterface->caliApiSetOffset) return -1;
  return mLibInterface->caliApiSetOffset(offset);
}

// Unlike the getters, the whole result record is copied into out, with zeros wherever the library
// wrote nothing.
int VendorInterface::magCalibration(sensorData* in, sensorData* out) {
  if (!mLibInterface || !mLibInterface->doCaliApi) return -1;
  libSensorData sample = toLibSample(*in);
  sensorData result;
  memset(&result, 0, sizeof result);
  int r = mLibInterface->doCaliApi(&sample, &result);
  *out = result;
  return r;
}

// Samples go in as libSensorData; three-value results (gravity, orientation,
// linear acceleration, virtual gyroscope) and five-value results (the
// rotation vectors) come back with their timestamp and status.
int VendorInterface::setGyroData(sensorData* s) {
  return callSetter(&MagLibApiInterface::caliApiSetGyroData, s);
}
int VendorInterface::setAccData(sensorData* s) {
  return callSetter(&MagLibApiInterface::caliApiSetAccData, s);
}
int VendorInterface::setMagData(sensorData* s) {
  return callSetter(&MagLibApiInterface::caliApiSetMagData, s);
}
int VendorInterface::getGravity(sensorData* out) {
  return callGetter(&MagLibApiInterface::getGravity, out, 3);
}
int VendorInterface::getOrientation(sensorData* out) {
  return callGetter(&MagLibApiInterface::getOrientation, out, 3);
}
int VendorInterface::getLinearaccel(sensorData* out) {
  return callGetter(&MagLibApiInterface::getLinearaccel, out, 3);
}
int VendorInterface::getVirtualGyro(sensorData* out) {
  return callGetter(&MagLibApiInterface::getVirtualGyro, out, 3);
}
int VendorInterface::getRotationVector(sensorData* out) {
  return callGetter(&MagLibApiInterface::getRotationVector, out, 5);
}
int VendorInterface::getGameRotationVector(sensorData* out) {
  return callGetter(&MagLibApiInterface::getGameRotationVector, out, 5);
}
int VendorInterface::getGeoMagnetic(sensorData* out) {
  return callGetter(&MagLibApiInterface::getGeoMagnetic, out, 5);
}
