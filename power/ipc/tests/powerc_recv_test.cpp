// Reading one reply message from a stream: pieces completed, failures
// reported, and the wait bounded.
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "powerc_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The first four bytes give type 1, the next four a content length of 12, then come an item header
// of type 1 and length 8 and its eight value bytes: 20 bytes in all.
const Bytes kReply{0, 0, 0, 1, 0, 0, 0, 12, 0, 1, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};

// A connected pair and a job: the job reads from `reader`, the test writes to
// `writer`.
struct Exchange {
  Exchange() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    reader = fds[0];
    writer = fds[1];
  }
  ~Exchange() {
    if (writer >= 0) close(writer);
    close(reader);
    powerd_ipc_resetRecvJob(&job);
  }
  // Writes the bytes in pieces ending at `cuts`, apart in time, then closes
  // the writing end.
  std::thread writePieces(const Bytes& bytes, std::vector<size_t> cuts) {
    int fd = writer;
    writer = -1;
    // The thread owns the writing end; clearing writer keeps the destructor from closing it a
    // second time, and closing it after the last piece gives the reader end of stream.
    return std::thread([fd, bytes, cuts] {
      size_t at = 0;
      for (size_t cut : cuts) {
        EXPECT_EQ(write(fd, bytes.data() + at, cut - at), static_cast<ssize_t>(cut - at));
        at = cut;
        // The 20 ms pause makes each piece arrive on its own, so the reader has to resume a partly
        // filled job.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // With no cuts the whole message goes out in this single write.
      EXPECT_EQ(write(fd, bytes.data() + at, bytes.size() - at), static_cast<ssize_t>(bytes.size() - at));
      close(fd);
    });
  }

  int reader = -1;
  int writer = -1;
  PowerdRecvJob job{};
};

using RecvTest = PowercTest;

TEST_F(RecvTest, MessageArrivingInPiecesIsCompleted) {
  struct Case {
    const char* name;
    std::vector<size_t> cuts;
  } cases[] = {
      {"whole", {}},
      {"header split", {3}},
      {"header then content", {8}},
      {"content split", {8, 12}},
      {"every piece apart", {1, 2, 5, 8, 9, 15, 19}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange x;
    PowerdRecvJob& job = x.job;
    std::thread w = x.writePieces(kReply, c.cuts);
    // recvcmd returns 0 only once header and content are both complete, however the bytes were
    // split.
    EXPECT_EQ(powerd_ipc_recvcmd(&job, x.reader), 0);
    w.join();
    EXPECT_EQ(job.done, 1u);
    EXPECT_EQ(job.type, 1);
    // received counts header and content together, 8 plus 12.
    EXPECT_EQ(job.received, kReply.size());
    ASSERT_EQ(job.contentLength, 12u);
    EXPECT_EQ(Bytes(job.content, job.content + 12), Bytes(kReply.begin() + 8, kReply.end()));
  }
}

TEST_F(RecvTest, BrokenMessagesFail) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* line;
  } cases[] = {
      {"70000 content bytes announced", {0, 0, 0, 1, 0, 1, 0x11, 0x70, 0, 1},
       "powerd_ipc_recvcmd vLenParam > PS_IPC_COM_CONTENT_MAX_LEN\n"},
      {"65536 content bytes announced", {0, 0, 0, 1, 0, 1, 0, 0},
       "powerd_ipc_recvcmd vLenParam > PS_IPC_COM_CONTENT_MAX_LEN\n"},
      {"closed inside the header", {0, 0, 0}, "powerd_ipc_recvcmd vRet 0 errno 0, "},
      {"closed inside the content", {0, 0, 0, 1, 0, 0, 0, 12, 0, 1}, "powerd_ipc_recvcmd vRet 0 errno 0, "},
      {"closed before anything", {}, "powerd_ipc_recvcmd vRet 0 errno 0, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    Exchange x;
    PowerdRecvJob& job = x.job;
    // The bytes are written and the end closed before reading, so a short message ends in end of
    // stream, logged as vRet 0.
    x.writePieces(c.bytes, {}).join();
    EXPECT_EQ(powerd_ipc_recvcmd(&job, x.reader), -1);
    EXPECT_EQ(job.done, 0u);
    EXPECT_EQ(log_.count(c.line), 1u);
  }
}

TEST_F(RecvTest, SilentPeerEndsTheWait) {
  Exchange x;
  powerd_ipc_set_timeout_ms(200);
  // Nothing is written and the writer stays open, so only the 200 ms deadline ends the wait,
  // logged as vRet -1 with ETIMEDOUT.
  EXPECT_EQ(powerd_ipc_recvcmd(&x.job, x.reader), -1);
  EXPECT_EQ(x.job.done, 0u);
  EXPECT_EQ(log_.count("powerd_ipc_recvcmd vRet -1 errno " + std::to_string(ETIMEDOUT)), 1u);
}

TEST_F(RecvTest, ContentMissingAfterAWholeHeaderShouldNotHappen) {
  Exchange x;
  // A job that claims a whole header but has no content buffer is a state recvcmd refuses with -1.
  x.job.received = PS_IPC_COM_HEADER_LEN;
  EXPECT_EQ(powerd_ipc_recvcmd(&x.job, x.reader), -1);
  EXPECT_TRUE(logged("powerd_ipc_recvcmd should not happen\n"));
}

TEST_F(RecvTest, FinishedOrMissingJob) {
  Exchange x;
  // A job already marked done is reported complete without reading; a null job fails.
  x.job.done = 1;
  EXPECT_EQ(powerd_ipc_recvcmd(&x.job, x.reader), 0);
  EXPECT_EQ(powerd_ipc_recvcmd(nullptr, x.reader), -1);
}

}  // namespace
