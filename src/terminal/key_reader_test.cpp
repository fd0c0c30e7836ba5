/*
 * Runs the key reader on real pipes and the real clock, with one pipe as the keyboard and, in some
 * tests, a second as the wake descriptor. Closing a write end stands for the end of that input.
 * Where a fault would make next() block for good, the call goes through nextWithin(), which
 * reports a failure instead of hanging.
 */
#include "terminal/key_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace splintra::terminal {
namespace {

struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    readFd = fds[0];
    writeFd = fds[1];
  }
  ~Pipe() {
    closeWrite();
    if (readFd >= 0) ::close(readFd);
  }
  // write() may take only part of the bytes, so the loop goes on from where it stopped. A failed
  // assertion returns from this method only; the test itself runs on.
  void write(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(writeFd, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }
  void closeWrite() {
    if (writeFd >= 0) ::close(writeFd);
    // Marks the end as closed, so that the destructor does not close the same number a second
    // time.
    writeFd = -1;
  }
  int readFd = -1;
  int writeFd = -1;
};

// next() with a guard: a reader that blocks for good fails the test instead of hanging it
// (closing the input then lets it return).
std::optional<Key> nextWithin(KeyReader& reader, Pipe& input, std::chrono::seconds limit) {
  // The reader runs on a thread of its own, and get() below waits for it. After a timeout, closing
  // the input is what ends next() and lets get() return.
  auto result = std::async(std::launch::async, [&] { return reader.next(); });
  if (result.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "the reader did not return";
    input.closeWrite();
  }
  return result.get();
}

constexpr Key kEscape{27, 1};

TEST(KeyReader, BurstOfKeysArrivesInOrderThenEndOfInput) {
  Pipe input;
  std::string stream;
  std::vector<Key> expected;
  for (int i = 0; i < 20000; ++i) {
    switch (i % 4) {
      case 0:
        stream += "q";
        expected.push_back({'q', 16});
        break;
      case 1:
        stream += "\x1b[1;5D";
        expected.push_back({0, 115});
        break;
      case 2:
        stream += "\xc3\xa9";
        expected.push_back({130, 0});
        break;
      case 3:
        stream += "\r";
        expected.push_back({13, 28});
        break;
    }
  }
  // The 5000 rounds of four keys take 10 bytes each, 50000 in all. A pipe need not hold that much,
  // so writing before anyone reads could block. A full read of 4096 bytes ends 6 bytes into a
  // round, just before the D of the cursor sequence, so the decoder also has to join split
  // sequences.
  std::thread writer([&] {
    input.write(stream);
    input.closeWrite();
  });
  KeyReader reader(input.readFd);
  std::vector<Key> got;
  while (auto key = reader.next()) got.push_back(*key);
  writer.join();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(reader.next());
}

TEST(KeyReader, LoneEscapeIsDeliveredWhenItsTimeRunsOut) {
  Pipe input;
  input.write("\x1b");
  KeyReader reader(input.readFd);
  // Taken before the reader sees the byte. The limit below allows 1 ms less than the timeout
  // because the reader counts whole milliseconds: a byte read at 100.9 is stamped 100 and falls
  // due at 125, only 24.1 ms later.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(nextWithin(reader, input, std::chrono::seconds(10)), kEscape);
  // It waited for a following byte rather than answering at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(KeyDecoder::kEscapeTimeoutMs - 1));
  EXPECT_FALSE(reader.ended());
}

TEST(KeyReader, PendingEscapeIsDeliveredBeforeTheEnd) {
  Pipe input;
  input.write("a\x1b");
  input.closeWrite();
  KeyReader reader(input.readFd);
  EXPECT_EQ(reader.next(), (Key{'a', 30}));
  EXPECT_EQ(reader.next(), kEscape);
  EXPECT_FALSE(reader.next());
}

TEST(KeyReader, WakeDescriptorIsServicedWhileWaiting) {
  Pipe input;
  Pipe wake;
  int calls = 0;
  KeyReader reader(input.readFd, wake.readFd, [&] {
    ++calls;
    char byte;
    // The handler has to take the byte out, or the descriptor would stay readable and the handler
    // would be called again, spoiling the count of 1.
    ASSERT_EQ(::read(wake.readFd, &byte, 1), 1);
    input.write("z");  // the handler's work makes a key available
  });
  wake.write("!");
  EXPECT_EQ(nextWithin(reader, input, std::chrono::seconds(10)), (Key{'z', 44}));
  EXPECT_EQ(calls, 1);
}

TEST(KeyReader, WakeDescriptorIsDrainedWithoutAHandler) {
  Pipe input;
  Pipe wake;
  // Lets the last read of the test return -1 on an empty pipe instead of blocking.
  ASSERT_EQ(::fcntl(wake.readFd, F_SETFL, O_NONBLOCK), 0);
  wake.write("!!!");
  KeyReader reader(input.readFd, wake.readFd);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input.write("k");
  });
  EXPECT_EQ(nextWithin(reader, input, std::chrono::seconds(10)), (Key{'k', 37}));
  later.join();
  char byte;
  EXPECT_EQ(::read(wake.readFd, &byte, 1), -1);  // nothing left in it
}

TEST(KeyReader, ClosedWakeDescriptorDoesNotStopTheKeys) {
  Pipe input;
  Pipe wake;
  // With no writer left, poll() reports the descriptor at once each time. The reader has to stop
  // watching it, or it would spin until the key arrives.
  wake.closeWrite();
  KeyReader reader(input.readFd, wake.readFd);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input.write("k");
  });
  EXPECT_EQ(nextWithin(reader, input, std::chrono::seconds(10)), (Key{'k', 37}));
  later.join();
}

}  // namespace
}  // namespace splintra::terminal
