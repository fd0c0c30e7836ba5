/*
 * Makes a change from a forked child and tells whether it went through or is held up by another
 * process's file lease. The constructor returns once the child has ended, /proc/locks shows the
 * holder's lease breaking, or time runs out; finished then waits for a child still running and
 * gives its verdict.
 */
#include "testing/held_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace splintra::test {
namespace {

// The failures the current test has had so far.
int failuresSoFar() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return 0;
  const ::testing::TestResult* result = test->result();
  int failures = 0;
  for (int i = 0; i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) ++failures;
  }
  return failures;
}

}  // namespace

bool leaseBreaking(pid_t holder) {
  // "1: LEASE  BREAKING  UNLCK 679 fe:00:11232942 0 EOF"
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, state, type, pid;
    fields >> number >> kind >> state >> type >> pid;
    if (kind == "LEASE" && state == "BREAKING" && pid == std::to_string(holder)) return true;
  }
  return false;
}

HeldWriter::HeldWriter(pid_t holder, const std::string& path, const std::function<void()>& act) {
  // The child inherits the failures recorded up to the fork, so its exit code goes by whether act
  // added more.
  const int before = failuresSoFar();
  child_ = ::fork();
  if (child_ == 0) {
    // Opened before the holder is stopped: a stopped holder could not give up a lease that this
    // open has to wait for. With an empty path nothing is opened here and act still runs.
    const int fd = path.empty() ? 0 : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (holder > 0) ::kill(holder, SIGSTOP);
    if (fd >= 0) act();
    if (holder > 0) ::kill(holder, SIGCONT);
    ::_exit(fd >= 0 && failuresSoFar() == before ? 0 : 1);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(child_, &status_, WNOHANG) == child_) {
      // Marks the child as reaped, so finished goes by the kept status_ and the destructor has
      // nothing to wait for.
      child_ = -1;
      return;
    }
    if (leaseBreaking(holder)) {
      held_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the change neither ended nor was held by a lease";
}

HeldWriter::~HeldWriter() {
  if (child_ > 0) (void)finished();
}

bool HeldWriter::finished() {
  if (child_ > 0) {
    while (::waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace splintra::test
