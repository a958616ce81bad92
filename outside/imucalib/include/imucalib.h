/* libimucalib: accelerometer and gyroscope calibration (outside vendor library).
 *
 * Host stand-in. Units are the sensor module's: m/s^2 for the accelerometer,
 * rad/s for the gyroscope, ns for the time step dt_ns (the time since the
 * previous sample of the same sensor; dt_ns <= 0 counts as no elapsed time).
 *
 * Stillness. Each sensor keeps a slowly moving mean of its samples (time
 * constant 0.5 s). A sample whose every axis stays within a band around that
 * mean continues the still period and adds dt_ns to its duration; any other
 * sample, the first after init, and a sample after a gap (dt_ns > 1 s, the
 * device may have moved unseen) start a new still period at that sample.
 * Bands: 0.05 rad/s for the gyroscope, 0.3 m/s^2 for the accelerometer.
 *
 * Gyroscope. out = in - (tempSlope * temperature + tempIntercept) - bias, per
 * axis. The bias is a running estimate: the mean of the temperature-corrected
 * rate over the current still period. It replaces the held bias once the
 * period is at least as long as the one that produced the held bias (the
 * grades below) and every axis of it is within 0.1 rad/s; a larger mean is a
 * steady rotation, not a bias. Motion holds the bias. accuracy is the grade
 * of the held bias: 0 none yet, 1 from a still period of at least 1 s, 2 of at
 * least 2 s, 3 of at least 4 s.
 *
 * Accelerometer. out = in - bias, with the bias given to Acc_init_calibration;
 * the stand-in does not learn it (one still pose cannot tell a bias from
 * gravity). accuracy grades the bias: after 0.5 s of stillness, by how far the
 * corrected mean magnitude lies from standard gravity (9.80665 m/s^2): 3 within
 * 0.2, 2 within 0.5, 1 within 1.0, else 0. Motion holds the grade; it is 0 until
 * the first such still period after init.
 *
 * Robustness. Values beyond +-1e30 count as non-finite, so no correction can
 * leave the float range. Every function returns 0, or -1 with nothing written
 * and no state changed for a null pointer or a non-finite parameter of an init
 * call. A run call with a non-finite sample, temperature or temperature-model
 * result changes no state and writes out = in with accuracy 0. out may alias in.
 *
 * Threads. Each sensor's state is guarded by its own mutex; init, get and run
 * may be called from different threads.
 */
#ifndef KV_IMUCALIB_H
#define KV_IMUCALIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define IMUCALIB_API __attribute__((visibility("default")))
#else
#define IMUCALIB_API
#endif

/* Sets the accelerometer bias and restarts its grading (accuracy 0). */
IMUCALIB_API int Acc_init_calibration(const float bias[3]);

/* The accelerometer bias. */
IMUCALIB_API int Acc_get_calibration_parameter(float bias[3]);

/* One accelerometer sample: out = in - bias, accuracy 0..3. */
IMUCALIB_API int Acc_run_calibration(int32_t dt_ns, const float in[3], float out[3],
                                     int32_t* accuracy);

/* Sets the gyroscope temperature model and clears the running bias (accuracy 0). */
IMUCALIB_API int Gyro_init_calibration(const float tempSlope[3], const float tempIntercept[3]);

/* The held gyroscope bias (zero before the first) and the temperature model. */
IMUCALIB_API int Gyro_get_calibration_parameter(float bias[3], float tempSlope[3],
                                                float tempIntercept[3]);

/* One gyroscope sample: out = in - temperature model - bias, accuracy 0..3. */
IMUCALIB_API int Gyro_run_calibration(int32_t dt_ns, const float in[3], float out[3],
                                      int32_t* accuracy, float temperature);

#ifdef __cplusplus
}
#endif

#endif
