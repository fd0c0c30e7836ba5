/*
 * Runs tasks on parallel threads and carries their exceptions to the caller through one slot per
 * task, which needs no lock.
 */
#include "testing/side_by_side.h"

#include <exception>
#include <thread>

namespace splintra::test {

void runSideBySide(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::exception_ptr> failures(tasks.size());
  std::vector<std::thread> threads;
  threads.reserve(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    // i is copied because the loop changes it while earlier threads still run.
    threads.emplace_back([&, i] {
      try {
        tasks[i]();
      } catch (...) {
        failures[i] = std::current_exception();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The failure with the lowest index wins, whichever came first; later ones are dropped.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace splintra::test
