/* librgbwals: the RGBW ambient-light sensor library the picture-quality
 * service's light-sensor listener loads by name. */
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A sample of the four channels, with the user pointer given to pqSetListener. */
typedef void (*pq_light_listener_t)(void* user, int r, int g, int b, int w);
/* The sensor went away (isDied true): the caller initialises the library again. */
typedef void (*pq_light_died_listener_t)(void* user, bool isDied);

/* Opens the sensor: 1 on success, 0 when it is not there. */
int pqLightSensorInit(void);
/* Stops the samples and closes the sensor. */
void pqLightSensorDeInit(void);
/* Starts (non-zero) or stops (0) the samples: 1 on success, 0 when the
 * library is not initialised. Stopping returns once no listener call runs. */
int pqLightSensorEnable(int enable);
void pqSetListener(pq_light_listener_t listener, void* user);
void pqSetDiedListener(pq_light_died_listener_t listener, void* user);

#ifdef __cplusplus
}
#endif
