// The data file each audio type last saved, by device and inode: a watcher
// that sees that very file come into place has nothing to reload - the data
// in force is what it holds, and may since have changed again in memory.
#pragma once

#include <sys/types.h>

#include <paramvault/AudioType.h>

void pvRememberSavedFile(AudioType* audioType, dev_t dev, ino_t ino);
// Whether the handset file at `path` is the one `audioType` last saved.
bool pvIsSavedFile(AudioType* audioType, const char* path);
// Forgets an audio type being released.
void pvForgetSavedFile(AudioType* audioType);
