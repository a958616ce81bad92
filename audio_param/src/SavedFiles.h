// The data file each audio type last saved: a watcher that sees that very
// file come into place has nothing to reload - the data in force is what it
// holds, and may since have changed again in memory. The file is known by
// its device, inode, size, modification time and a hash of its bytes, so a
// tool that rewrites it in place afterwards (same inode) is not taken for it.
#pragma once

#include <stddef.h>
#include <sys/stat.h>

#include <paramvault/AudioType.h>

// A hash of the bytes of a data file.
unsigned long long pvContentHash(const void* data, size_t size);
// Records the file `audioType` has just written: its status and content hash.
void pvRememberSavedFile(AudioType* audioType, const struct stat& st, unsigned long long hash);
// Whether the handset file at `path` is, byte for byte, the one `audioType` last saved.
bool pvIsSavedFile(AudioType* audioType, const char* path);
// Forgets an audio type being released.
void pvForgetSavedFile(AudioType* audioType);
