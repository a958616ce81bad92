/* The function table of the magnetometer calibration library and the records
 * that cross it. The sensor module finds the library through the kernel's
 * "maglibinfo" record, looks up the data symbol MAG_LIB_API_INTERFACE and calls
 * the library only through this table. Every record belongs to the caller and
 * is read or filled only during the call. */
#ifndef MAGCAL_MAG_LIB_API_H
#define MAGCAL_MAG_LIB_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Argument of initLib. */
typedef struct LibInitParams {
  int32_t layout;   /* chip mounting layout, from the kernel's library record */
  int32_t deviceId; /* chip identifier, from the same record */
  int8_t hwGyro;    /* 1 when the handset has a hardware gyroscope */
} LibInitParams;

/* One input sample. */
typedef struct libSensorData {
  int64_t timestamp; /* ns */
  float x, y, z;
  int32_t status; /* the module's int8 status, sign-extended */
} libSensorData;

/* The module's sample record, also the result record of the table. */
typedef struct sensorData {
  int64_t timestamp; /* ns */
  float data[6];
  int8_t status;
  int8_t reserved[7];
} sensorData;

/* Sixteen pointer-sized entries; any entry may be null in a library of this
 * kind, so callers check each before calling it. */
typedef struct MagLibApiInterface {
  int (*unused)(void); /* entry 0: never called */
  int (*initLib)(const LibInitParams* params);
  int (*enableLib)(int enable);
  int (*caliApiGetOffset)(float* offset);
  int (*caliApiSetOffset)(float* offset);
  int (*caliApiSetGyroData)(const libSensorData* sample);
  int (*caliApiSetAccData)(const libSensorData* sample);
  int (*caliApiSetMagData)(const libSensorData* sample);
  int (*doCaliApi)(const libSensorData* in, sensorData* out);
  int (*getGravity)(sensorData* out);
  int (*getRotationVector)(sensorData* out);
  int (*getOrientation)(sensorData* out);
  int (*getLinearaccel)(sensorData* out);
  int (*getGameRotationVector)(sensorData* out);
  int (*getGeoMagnetic)(sensorData* out);
  int (*getVirtualGyro)(sensorData* out);
} MagLibApiInterface;

/* The name of the data symbol the library exports. */
#define MAG_LIB_API_SYMBOL "MAG_LIB_API_INTERFACE"

#ifdef __cplusplus
}
#define MAGCAL_STATIC_ASSERT static_assert
#else
#define MAGCAL_STATIC_ASSERT _Static_assert
#endif

MAGCAL_STATIC_ASSERT(sizeof(LibInitParams) == 12, "LibInitParams is 12 bytes");
MAGCAL_STATIC_ASSERT(offsetof(LibInitParams, deviceId) == 4, "LibInitParams layout");
MAGCAL_STATIC_ASSERT(offsetof(LibInitParams, hwGyro) == 8, "LibInitParams layout");
MAGCAL_STATIC_ASSERT(sizeof(libSensorData) == 24, "libSensorData is 24 bytes");
MAGCAL_STATIC_ASSERT(offsetof(libSensorData, x) == 8, "libSensorData layout");
MAGCAL_STATIC_ASSERT(offsetof(libSensorData, z) == 16, "libSensorData layout");
MAGCAL_STATIC_ASSERT(offsetof(libSensorData, status) == 20, "libSensorData layout");
MAGCAL_STATIC_ASSERT(sizeof(sensorData) == 40, "sensorData is 40 bytes");
MAGCAL_STATIC_ASSERT(offsetof(sensorData, data) == 8, "sensorData layout");
MAGCAL_STATIC_ASSERT(offsetof(sensorData, status) == 32, "sensorData layout");
MAGCAL_STATIC_ASSERT(sizeof(MagLibApiInterface) == 16 * sizeof(void*),
                     "sixteen pointer-sized entries");
MAGCAL_STATIC_ASSERT(offsetof(MagLibApiInterface, doCaliApi) == 8 * sizeof(void*),
                     "doCaliApi is entry 8");
MAGCAL_STATIC_ASSERT(offsetof(MagLibApiInterface, getVirtualGyro) == 15 * sizeof(void*),
                     "getVirtualGyro is entry 15");

#undef MAGCAL_STATIC_ASSERT

#endif
