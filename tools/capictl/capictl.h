// capictl: the TEE client-API daemon's logic in-process over the simulated TEE
// driver, with a fixed client session through capi_transact.
#pragma once

namespace capictl {

// The whole tool: arguments as main has them; the exit status (0 success,
// 1 a failed step, 2 a bad command line).
int runCommandLine(int argc, char** argv);

}  // namespace capictl
