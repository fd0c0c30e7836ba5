/*
 * Turns a fault the mapped input has met into the fatal error that ends the job, under the input's
 * name.
 */
#include "engine/input_faults.h"

#include "files/fatal_error.h"

namespace splintra::engine {

void checkFaults(const files::TextInput& input) {
  switch (input.mappingFault()) {
    case files::MappingFault::None:
      return;
    case files::MappingFault::ReadError:
      files::raiseFatal(process::Failure::DeviceIoError, input.name());
    case files::MappingFault::Cut:
      files::raiseFatal(process::Failure::InputChanged, input.name());
  }
}

void inputChanged(const files::TextInput& input) {
  // Comes first so that a read error ends the job as DeviceIoError, not as InputChanged.
  checkFaults(input);
  files::raiseFatal(process::Failure::InputChanged, input.name());
}

}  // namespace splintra::engine
