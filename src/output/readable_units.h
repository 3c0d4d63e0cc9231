// Numbers with an SI prefix for the console: 0.012 m is "12 mm", 1e7 A/m²
// is "10 MA/m²". Four significant digits; the prefix puts the number
// between 1 and 1000 (p to G); 0 stays "0 m".
#pragma once

#include <string>

std::string readable(double v, const std::string& unit);

// A number in the shortest of %g's forms with four significant digits.
std::string short_number(double v);
