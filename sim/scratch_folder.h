// The folder that holds a process's temporary handsets, removed when the
// process ends, whichever way it ends.
#pragma once

#include <string>

namespace kv::sim {

// "<tmp>/kvhandset.XXXXXX", made on the first call. A watcher process started
// with it removes it once this process and every child forked from it without
// exec have ended: by returning, by exit, by a crash or by a signal, even
// SIGKILL. The watcher ignores the terminal's and a supervisor's signals, so
// a Ctrl-C that stops the process group still leaves the folder to it. Empty
// with a message in *error when the folder or its watcher cannot be made.
std::string scratchFolder(std::string* error);

}  // namespace kv::sim
