// The process's scratch folder and the watcher process that removes it.
#include "scratch_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "unique_fd.h"

namespace fs = std::filesystem;

namespace kv::sim {

namespace {

// The watcher: a shell that blocks reading a pipe whose only write ends are
// this process's (and those of its forked children); at end of file it
// removes the folder.
constexpr const char* kShell = "/bin/sh";
constexpr const char* kWatch = "read -r _; exec rm -rf -- \"$0\"";

// Starts the watcher of `folder`. In the child only async-signal-safe calls
// run: the caller may have threads.
bool startWatcher(const std::string& folder, std::string* error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + strerror(errno);
    return false;
  }
  UniqueFd readEnd(ends[0]);
  int writeEnd = ends[1];
  UniqueFd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  std::string shell = kShell, watch = kWatch, path = folder;
  std::vector<char*> argv = {shell.data(), const_cast<char*>("-c"), watch.data(), path.data(), nullptr};
  const long maxFd = sysconf(_SC_OPEN_MAX);

  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + strerror(errno);
    close(writeEnd);
    return false;
  }
  if (pid == 0) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The watcher holds nothing of the process but the read end: no pipe or
    // socket of a test stays open because of it, and no output of a test
    // runner waits for it.
    if (dup2(readEnd.get(), STDIN_FILENO) < 0) _exit(126);
    if (devNull.valid()) {
      dup2(devNull.get(), STDOUT_FILENO);
      dup2(devNull.get(), STDERR_FILENO);
    }
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
      for (long fd = 3; fd < maxFd; ++fd) close(static_cast<int>(fd));
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The write end stays open for the life of the process; exec closes it.
  (void)writeEnd;
  return true;
}

}  // namespace

std::string scratchFolder(std::string* error) {
  static std::mutex lock;
  static std::string* folder = nullptr;  // never destroyed: the watcher removes it
  std::lock_guard<std::mutex> guard(lock);
  if (folder) return *folder;
  std::error_code ec;
  std::string tmpl = (fs::temp_directory_path(ec) / "kvhandset.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    *error = "cannot create a temporary folder " + tmpl + ": " + strerror(errno);
    return {};
  }
  // Readable like the temporary folder it stands in for: each root inside
  // keeps its own mode, and a test may open one to another user.
  chmod(tmpl.c_str(), 0755);
  if (!startWatcher(tmpl, error)) {
    fs::remove_all(tmpl, ec);
    return {};
  }
  folder = new std::string(tmpl);
  return *folder;
}

}  // namespace kv::sim
