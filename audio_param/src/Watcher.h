// The handle's watcher thread and the one-shot reload threads, as the handle
// starts and stops them.
#pragma once

#include <paramvault/AppHandle.h>

#include <string>

// Starts the watcher of the handle's custom directory (none without one).
// 1 when a watcher runs or none is needed, 0 when the thread cannot start.
int pvStartWatcher(AppHandle* appHandle);
// Asks the watcher and the handle's reload threads to end and waits for them.
// No lock of the handle may be held: they take those locks themselves.
void pvStopWatcher(AppHandle* appHandle);
// The audio type a data file's name belongs to.
std::string pvAudioTypeOfFileName(const char* fileName);
