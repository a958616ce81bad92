/*
 * Runs the Java driver in a forked child JVM and collects what it left behind. The child sets its
 * environment and redirects stdout and stderr to files under the handset root, then execs java.
 * The parent polls for the child's exit until a deadline, then reads those files and the handset
 * log file into a DriverRun. The DriverRun methods only search those stored results, taking stdout
 * lines as calls or exact text and log lines by tag, priority and text.
 */
#include "JavaDriver.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kv::jnitest {
namespace {

// A file that cannot be opened gives an empty string, so a run that never wrote its output reads
// as having printed nothing.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// "MM-DD hh:mm:ss.mmm  pid  tid P tag     : text"
std::vector<LogLine> parseLog(const std::string& text) {
  std::vector<LogLine> result;
  for (const std::string& line : lines(text)) {
    std::istringstream in(line);
    std::string date, time, pid, tid, priority;
    // A line is skipped if its first five fields do not read or its priority is not one character.
    // It is also skipped if no ": " follows those fields.
    if (!(in >> date >> time >> pid >> tid >> priority) || priority.size() != 1) continue;
    std::string rest;
    std::getline(in, rest);
    const size_t colon = rest.find(": ");
    if (rest.empty() || colon == std::string::npos) continue;
    // rest begins at the space after the priority, so the tag starts at index 1 and the padding
    // before the colon is trimmed. For example, " FBC     : hello" has its colon at 9, which gives
    // tag "FBC" and text "hello".
    std::string tag = rest.substr(1, colon - 1);
    while (!tag.empty() && tag.back() == ' ') tag.pop_back();
    result.push_back({priority[0], tag, rest.substr(colon + 2)});
  }
  return result;
}

// The environment of the JVM: the handset, its log file and, in a sanitizer
// build, what an instrumented bridge needs in a process the sanitizer did not
// start.
void prepareChildEnvironment(const kv::sim::Handset& handset, const std::string& logFile) {
  setenv("KV_ROOT", handset.root().c_str(), 1);
  setenv("KV_LOG_FILE", logFile.c_str(), 1);
  unsetenv("KV_LOG_LEVEL");
  // The test process's own preload and library path are cleared so they do not reach the JVM; only
  // an address-sanitizer build sets them again below.
  unsetenv("LD_PRELOAD");
  unsetenv("LD_LIBRARY_PATH");  // libraries by name come from the bridge's run path
  if (std::string(KV_JNI_TEST_SANITIZE) == "address") {
    setenv("LD_PRELOAD", KV_JNI_TEST_ASAN_RUNTIME, 1);
    // The JVM handles SIGSEGV itself and keeps memory it never frees.
    setenv("ASAN_OPTIONS", "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0", 1);
    // The runtime's dlopen does not see the bridge's run path: name the
    // handset's folders, which the tests change, instead.
    const std::string path = handset.hostPath("/vendor/" KV_TEST_LIBDIR) + ":" +
                             handset.hostPath("/system/" KV_TEST_LIBDIR);
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
  }
}

}  // namespace

std::vector<DriverCall> DriverRun::calls() const {
  std::vector<DriverCall> result;
  for (const std::string& line : out) {
    const size_t open = line.find('(');
    const size_t eq = line.rfind(") = ");
    // The first '(' and the last ") = " are used, so arguments may contain parentheses. For
    // example, "nativeNotifyAppState((null), x, 1, 0) = 3" gives name nativeNotifyAppState,
    // arguments "(null), x, 1, 0" and result 3. A line lacking either marker, or with ") = "
    // before '(', is not a call.
    if (open == std::string::npos || eq == std::string::npos || eq < open) continue;
    result.push_back({line.substr(0, open), line.substr(open + 1, eq - open - 1), line.substr(eq + 4)});
  }
  return result;
}

bool DriverRun::printed(const std::string& line) const {
  for (const std::string& l : out)
    if (l == line) return true;
  return false;
}

size_t DriverRun::logged(const std::string& tag, const std::string& prefix) const {
  size_t n = 0;
  // rfind at position 0 tests for a prefix, so an empty prefix counts every line of the tag.
  for (const LogLine& l : log)
    if (l.tag == tag && l.text.rfind(prefix, 0) == 0) ++n;
  return n;
}

bool DriverRun::loggedExactly(char priority, const std::string& tag, const std::string& text) const {
  for (const LogLine& l : log)
    if (l.priority == priority && l.tag == tag && l.text == text) return true;
  return false;
}

std::string DriverRun::describe() const {
  std::string text = "exit status " + std::to_string(status) + "\n-- stdout\n";
  for (const std::string& l : out) text += l + "\n";
  text += "-- stderr\n" + err + "-- log\n";
  for (const LogLine& l : log) text += std::string(1, l.priority) + " " + l.tag + ": " + l.text + "\n";
  return text;
}

std::string jvmUnavailableReason() {
#ifdef KV_UNDER_EMULATOR
  return "a handset ABI build runs its tests under qemu-user, where there is no JVM of the "
         "handset ABI to load the bridge; the JVM-free tests cover it here";
#else
  if (std::string(KV_JNI_TEST_SANITIZE) == "thread")
    return "the JVM cannot host a TSan-instrumented library (the runtime must start with the "
           "process and the JVM's own threads and signals are not instrumented); the JVM-free "
           "tests run under TSan instead";
  return "";
#endif
}

DriverRun runDriver(const kv::sim::Handset& handset, const std::string& classpath,
                    const std::vector<std::string>& args) {
  const std::string outFile = handset.root() + "/driver.out";
  const std::string errFile = handset.root() + "/driver.err";
  const std::string logFile = handset.root() + "/driver.log";
  // Old files are removed first, so a run that never creates them reads as empty rather than as
  // the previous run's output.
  for (const std::string& f : {outFile, errFile, logFile}) unlink(f.c_str());

  std::vector<std::string> argv = {KV_JAVA, "-Xcheck:jni",
                                   "-Djava.library.path=" + handset.hostPath("/vendor/" KV_TEST_LIBDIR),
                                   "-cp", classpath, "BridgeDriver"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers point into argv's strings, which the child inherits with its memory, so they
  // stay valid up to execv.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  DriverRun run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    prepareChildEnvironment(handset, logFile);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit codes 126 for failed redirection and 127 for a failed exec mark the child's own
    // failures in the status.
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  // A safety net against a JVM that hangs, not a time limit on the bridge.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int status = 0;
  // The loop polls every 20 ms. Past the deadline the child is killed and then reaped, so its
  // status reads as 128 + 9 = 137.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = lines(readFile(outFile));
  run.err = readFile(errFile);
  run.log = parseLog(readFile(logFile));
  return run;
}

}  // namespace kv::jnitest
