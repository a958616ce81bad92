// vendor.quorvantis.hardware.capi@2.0-service
#include "ServiceMain.h"

// The exit status is whatever capi_service_main returns, which is 1.
int main() { return capi_service_main(); }
