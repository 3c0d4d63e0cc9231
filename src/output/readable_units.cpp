/*
 * Scales a value by powers of 1000 and formats it with the matching prefix.
 */
#include "output/readable_units.h"

#include <cmath>
#include <cstdio>

std::string short_number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

std::string readable(double v, const std::string& unit) {
    static const char* const prefix[] = {"p", "n", "\u00b5", "m", "", "k", "M", "G"};
    if (v == 0 || !std::isfinite(v)) return short_number(v) + " " + unit;
    // For 0.012: log10 is -1.92, a third of it -0.64, floor -1, so m = 12 with prefix "m".
    int p = static_cast<int>(std::floor(std::log10(std::fabs(v)) / 3));
    // Beyond p and G the end prefix stays and the number leaves the 1 to 1000 range.
    p = p < -4 ? -4 : p > 3 ? 3 : p;
    double m = v / std::pow(10.0, 3 * p);
    // 999.96 mm prints as 1000 mm with four digits: one prefix up.
    if (std::fabs(m) >= 999.95 && p < 3) {
        ++p;
        m /= 1000;
    }
    return short_number(m) + " " + prefix[p + 4] + unit;
}
