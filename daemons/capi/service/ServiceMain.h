// Start-up of the client-API daemon: registers IClientApiDevice as "default"
// and serves it on the HIDL thread pool. Returns only when the service cannot
// be registered or the pool stops, with the process's exit status (1).
#pragma once

int capi_service_main();
