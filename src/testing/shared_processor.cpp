#include "testing/shared_processor.h"

#include <cstddef>
#include <stdexcept>

namespace splintra::test {

SharedProcessor::SharedProcessor() {
  processor_ = ::sched_getcpu();
  if (processor_ < 0) throw std::runtime_error("cannot tell which processor the test runs on");
  if (::sched_getaffinity(0, sizeof previous_, &previous_) != 0) {
    throw std::runtime_error("cannot read the test's processors");
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<std::size_t>(processor_), &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) {
    throw std::runtime_error("cannot hold the test to one processor");
  }
  held_ = true;
}

SharedProcessor::~SharedProcessor() {
  if (held_) ::sched_setaffinity(0, sizeof previous_, &previous_);
}

std::vector<std::string> SharedProcessor::lowPriorityWrapper() const {
  return {"taskset", "-c", std::to_string(processor_), "nice", "-n", "19"};
}

std::string SharedProcessor::lowPriorityPrefix() const {
  // A shell in a session of its own (a terminal pane) is in a scheduling group of its own,
  // where nice weighs only against the group's other members: the group is lowered too.
  std::string words = "{ echo 19 > /proc/self/autogroup; } 2>/dev/null; ";
  for (const std::string& word : lowPriorityWrapper()) words += word + " ";
  return words;
}

}  // namespace splintra::test
