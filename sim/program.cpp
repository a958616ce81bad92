// Programs of the image as processes of the simulated handset.
#include "sim/program.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "unique_fd.h"

namespace kv::sim {

std::unique_ptr<ProgramProcess> ProgramProcess::start(const std::string& path,
                                                      const std::vector<std::string>& args,
                                                      const std::string& logFile, std::string* error,
                                                      const std::string& outputFile,
                                                      const std::string& errorFile) {
  // Everything the child needs is prepared before fork, so that the child of
  // a threaded process only calls exec.
  std::vector<std::string> words;
#ifdef KV_PROGRAM_EMULATOR
  // The emulator comes first, so it is what execvpe runs and `path` becomes its first argument.
  words.push_back(KV_PROGRAM_EMULATOR);
#endif
  words.push_back(path);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv and envp point into the strings of words and environment, which stay unchanged until
  // exec, so the pointers stay valid.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    // Any inherited KV_LOG_FILE is dropped so the child sees exactly one, the one pushed next.
    if (strncmp(*e, "KV_LOG_FILE=", 12) != 0) environment.emplace_back(*e);
  }
  environment.push_back("KV_LOG_FILE=" + logFile);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The files the child's standard output and error go to, when named.
  UniqueFd output, errors;
  for (auto [file, redirect] : {std::pair{&outputFile, &output}, std::pair{&errorFile, &errors}}) {
    if (file->empty()) continue;
    *redirect = UniqueFd(open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!redirect->valid()) {
      if (error) *error = "cannot create " + *file + ": " + strerror(errno);
      return nullptr;
    }
  }

  pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = std::string("fork: ") + strerror(errno);
    return nullptr;
  }
  if (pid == 0) {
    // 126 for a failed redirect and 127 for a failed exec, as shells use; runProgram then returns
    // these as exit codes.
    if (output.valid() && dup2(output.get(), STDOUT_FILENO) < 0) _exit(126);
    if (errors.valid() && dup2(errors.get(), STDERR_FILENO) < 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent's copies of the redirect files close on return; the child keeps its own.
  return std::unique_ptr<ProgramProcess>(new ProgramProcess(pid, logFile));
}

ProgramProcess::~ProgramProcess() {
  // Only a process not yet reaped is killed; a finished but unreaped child is a zombie, so kill
  // does nothing harmful and reap collects it.
  if (!status_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
}

bool ProgramProcess::reap(bool block) {
  // The status is cached because waitpid collects a child only once; a second call would fail.
  if (status_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // Under WNOHANG, 0 means still running.
  if (r != pid_) return false;
  status_ = status;
  return true;
}

std::string ProgramProcess::log() const {
  // Reads the whole file on each call; a missing file gives "".
  std::ifstream in(logFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ProgramProcess::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (log().find(text) != std::string::npos) return true;
    // After the end the log is read once more, since the last lines may have been written after
    // the first check.
    if (reap(false)) return log().find(text) != std::string::npos;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<int> ProgramProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

int ProgramProcess::stop(int signal) {
  // The signal is sent only to a live process; the blocking reap then waits for as long as the
  // program takes to end.
  if (!status_) kill(pid_, signal);
  reap(true);
  return *status_;
}

int runProgram(const std::string& path, const std::vector<std::string>& args,
               const std::string& logFile, std::chrono::milliseconds timeout) {
  auto process = ProgramProcess::start(path, args, logFile);
  if (!process) return -1;
  std::optional<int> status = process->wait(timeout);
  if (!status) return -1;
  if (WIFEXITED(*status)) return WEXITSTATUS(*status);
  // Killed by SIGKILL (9), the result is 137.
  if (WIFSIGNALED(*status)) return 128 + WTERMSIG(*status);
  return -1;
}

}  // namespace kv::sim
