// Another process serving the daemon's name: the addresses it would send mean
// nothing here, so the client refuses it before sending or reading anything.
#include <cutils/sockets.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "power/power_request.h"
#include "powerc_fixture.h"

namespace {

using PeerTest = PowercTest;

// The child: serves the name once, answers at once with `address` in a
// well-formed reply, then reports how many bytes the client sent.
[[noreturn]] void foreignDaemon(int ready, int report, const void* address) {
  int server = socket_local_server(POWERD_SOCKET_NAME, ANDROID_SOCKET_NAMESPACE_ABSTRACT, SOCK_STREAM);
  char ok = server >= 0 ? 1 : 0;
  if (write(ready, &ok, 1) != 1 || server < 0) _exit(1);
  int conn = accept(server, nullptr, nullptr);
  if (conn < 0) _exit(1);
  std::vector<uint8_t> reply{0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8};
  const auto* a = reinterpret_cast<const uint8_t*>(&address);
  appendBytes(reply, a, sizeof address);
  // The client may have hung up already; that is what it should do.
  (void)send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
  int got = 0;
  for (;;) {
    pollfd pfd{conn, POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0) break;
    char buf[64];
    ssize_t n = recv(conn, buf, sizeof buf, 0);
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  if (write(report, &got, sizeof got) != static_cast<ssize_t>(sizeof got)) _exit(1);
  _exit(0);
}

TEST_F(PeerTest, ForeignProcessIsRefused) {
  int ready[2], report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(report), 0);
  PowerReply decoy{-1, nullptr};  // the address the foreign daemon hands out
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) foreignDaemon(ready[1], report[1], &decoy);
  close(ready[1]);
  close(report[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);

  PowerHintRequest hint{8, 0};
  PowerRequest request{POWER_REQ_HINT, &hint};
  void* const untouched = &hint;
  void* reply = untouched;
  EXPECT_EQ(power_msg(&request, &reply), -1);
  EXPECT_EQ(reply, untouched);
  EXPECT_EQ(log_.count("not this process"), 1u);
  EXPECT_EQ(log_.count("timeout:"), 0u);

  int sent = -1;
  EXPECT_EQ(read(report[0], &sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
  EXPECT_EQ(sent, 0) << "bytes the client sent to the foreign daemon";
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(decoy.type, -1);
  close(ready[0]);
  close(report[0]);
}

}  // namespace
