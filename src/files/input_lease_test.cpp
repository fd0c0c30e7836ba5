#include "files/input_lease.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "files/unique_fd.h"
#include "testing/file_helpers.h"
#include "testing/held_writer.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

using test::ScratchDirectory;

// The file open as mode until the holder goes.
std::shared_ptr<void> opened(const std::string& path, int mode) {
  auto fd = std::make_shared<UniqueFd>(::open(path.c_str(), mode | O_CLOEXEC));
  EXPECT_TRUE(*fd);
  return fd;
}

// Granted only while no one has the file open for writing, a writable shared mapping
// included, and only on a descriptor opened read-only.
TEST(InputLease, IsTakenOnlyWhereNoOneHasTheFileOpenForWriting) {
  const ScratchDirectory dir;
  const std::string path = dir / "in.txt";
  test::writeFile(path, "text\r\n");
  const struct {
    const char* name;
    std::function<std::shared_ptr<void>()> hold;  // what else has the file open meanwhile
    int mode;                                     // of the descriptor the lease is asked on
    bool held;
  } cases[] = {
      {"read-only, nothing else", [] { return nullptr; }, O_RDONLY, true},
      {"another reader", [&] { return opened(path, O_RDONLY); }, O_RDONLY, true},
      {"a writer", [&] { return opened(path, O_WRONLY); }, O_RDONLY, false},
      {"a writable shared mapping, its descriptor closed",
       [&]() -> std::shared_ptr<void> {
         const UniqueFd fd(::open(path.c_str(), O_RDWR));
         void* shared = ::mmap(nullptr, 6, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
         EXPECT_NE(shared, MAP_FAILED);
         return {shared, [](void* p) { ::munmap(p, 6); }};
       },
       O_RDONLY, false},
      {"its own descriptor open for writing", [] { return nullptr; }, O_RDWR, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<void> other = c.hold();
    const UniqueFd fd(::open(path.c_str(), c.mode | O_CLOEXEC));
    ASSERT_TRUE(fd);
    InputLease lease = InputLease::take(fd.get());
    EXPECT_EQ(lease.held(), c.held);
    EXPECT_EQ(lease.unbroken(), c.held);
    lease.release();
    EXPECT_FALSE(lease.held());
  }
  EXPECT_FALSE(InputLease::take(-1).held());
}

// Another process's open for writing breaks the lease: the break is noted, and the opener
// is held until the lease is given up. Whether the break was noted in time depends on the
// lease-break-time read then.
TEST(InputLease, ABreakIsNotedAndTheOpenerHeldUntilTheLeaseIsGivenUp) {
  const ScratchDirectory dir;
  const std::string path = dir / "in.txt";
  test::writeFile(path, "text\r\n");
  const std::string zero = dir / "zero", unreadable = dir / "missing";
  test::writeFile(zero, "0\n");
  const struct {
    const char* breakTimeFile;
    bool inTime;
  } cases[] = {{kLeaseBreakTimeFile, true}, {zero.c_str(), false}, {unreadable.c_str(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.breakTimeFile);
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    InputLease lease = InputLease::take(fd.get(), c.breakTimeFile);
    ASSERT_TRUE(lease.held());
    ASSERT_TRUE(lease.unbroken());
    test::HeldWriter writer(::getpid(), path, [&] {
      const UniqueFd out(::open(path.c_str(), O_WRONLY | O_APPEND));
      EXPECT_TRUE(out);
    });
    ASSERT_TRUE(writer.held());
    // The notice is a signal to this process, which may take a moment to come.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lease.unbroken() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(lease.unbroken());
    EXPECT_TRUE(test::leaseBreaking(::getpid())) << "the opener went on before the release";
    EXPECT_EQ(lease.withinBreakTime(), c.inTime);
    lease.release();
    EXPECT_TRUE(writer.finished());
  }
  // A new lease starts unbroken.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  InputLease lease = InputLease::take(fd.get());
  EXPECT_TRUE(lease.unbroken());
}

}  // namespace
}  // namespace splintra::files
