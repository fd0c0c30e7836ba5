#include "testing/held_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace splintra::test {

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

HeldWriter::HeldWriter(pid_t holder, const std::function<void()>& act) {
  child_ = ::fork();
  if (child_ == 0) {
    act();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(child_, &status_, WNOHANG) == child_) {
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
