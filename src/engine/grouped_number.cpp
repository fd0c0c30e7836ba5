/*
 * Copies the decimal digits from left to right, adding a comma wherever the digits still to come
 * number a multiple of three.
 */
#include "engine/grouped_number.h"

namespace splintra::engine {

std::string groupedNumber(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 4019, i = 1 leaves three digits, giving "4,019"; i > 0 keeps 999 from starting with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace splintra::engine
