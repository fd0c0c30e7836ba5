#pragma once
// A count as every message and listing of the program prints it: the digits in groups of
// three, separated by commas ("3,000", "4,019", "1,048,576").

#include <cstdint>
#include <string>

namespace splintra::engine {

std::string groupedNumber(std::uint64_t count);

}  // namespace splintra::engine
