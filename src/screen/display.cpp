/*
 * Builds the process-wide Display on the first call; later calls return that same object.
 */
#include "screen/display.h"

namespace splintra::screen {

Display& display() {
  static Display instance;
  return instance;
}

}  // namespace splintra::screen
