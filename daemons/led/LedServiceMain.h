// led-hal-service: registers the LED HAL implementation as the HIDL service
// vendor.korvalen.hardware.led@1.0::ILed/default and serves it.
#pragma once

// The start-up: 1 when no passthrough implementation is found, the status of
// a refused registration, 0 when an exception escaped; after a successful
// registration it joins the thread pool, and returns UNKNOWN_ERROR should the
// pool ever be stopped.
int led_service_main();

// The exit status for `main`'s value. The process keeps only its low eight
// bits, so a failure such as UNKNOWN_ERROR (0x80000000) would read as success:
// such a value becomes 255; every other value is returned unchanged.
int led_exit_status(int status);
