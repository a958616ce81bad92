// camtune: looks at the camera tuning libraries of a handset as the camera
// stack loads them.
#pragma once

namespace camtune {

// The whole tool: arguments as main has them; the exit status.
int runCommandLine(int argc, char** argv);

}  // namespace camtune
