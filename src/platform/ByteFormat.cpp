/*
 * Turns byte counts and rates into short decimal text using integer arithmetic. The unit is picked
 * from the already rounded value, then the separators are placed and trailing zeros dropped. Rates
 * are first brought into the integer range and then take the same path, so both round alike.
 */
#include "platform/ByteFormat.h"

#include <cmath>
#include <limits>
#include <string>

namespace ByteFormat {

namespace {

// `scaled` is the value in hundredths (GB), tenths (MB) or units (KB) after rounding.
std::string number(std::uint64_t scaled, int decimals, Language language) {
    std::uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    const std::uint64_t whole = scaled / divisor;
    std::uint64_t frac = scaled % divisor;
    int digits = decimals;
    // Hundredths 1250 give whole 12 and frac 50, cut to 5 for "12,5"; 1205 keeps two digits, and
    // the padding below restores the lost zero for "12,05".
    while (digits > 0 && frac % 10 == 0 && frac != 0) {
        frac /= 10;
        --digits;
    }
    if (frac == 0) digits = 0;

    const char group = language == Language::turkish ? '.' : ',';
    const char point = language == Language::turkish ? ',' : '.';
    std::string w = std::to_string(whole);
    std::string grouped;
    const size_t n = w.size();
    for (size_t i = 0; i < n; ++i) {
        grouped += w[i];
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) grouped += group;
    }
    if (digits == 0) return grouped;
    std::string f = std::to_string(frac);
    while (static_cast<int>(f.size()) < digits) f.insert(f.begin(), '0');
    return grouped + point + f;
}

// Rounds value/divisor half away from zero without going through floating point.
std::uint64_t roundDiv(std::uint64_t value, std::uint64_t divisor) {
    return value / divisor + ((value % divisor) * 2 >= divisor ? 1 : 0);
}

}  // namespace

std::string format(std::int64_t bytes, Language language) {
    if (bytes == 0) return language == Language::turkish ? "Sıfır KB" : "Zero KB";
    const bool negative = bytes < 0;
    // Adding 1 before negating keeps the lowest int64 value, whose positive counterpart does not
    // fit, from overflowing.
    const std::uint64_t b = negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
    std::string text;
    const std::uint64_t kb = std::max<std::uint64_t>(1, roundDiv(b, 1000));
    if (kb < 1000) {
        text = number(kb, 0, language) + " KB";
    } else {
        // 999500 bytes round to 1000 KB, so they land here as 10 tenths and print as "1 MB".
        const std::uint64_t mbTenths = roundDiv(b, 100000);
        if (mbTenths < 10000) {
            text = number(mbTenths, 1, language) + " MB";
        } else {
            text = number(roundDiv(b, 10000000), 2, language) + " GB";
        }
    }
    return negative ? "-" + text : text;
}

std::string rate(double bytesPerSecond, const std::string& perSecond, Language language) {
    double t = std::trunc(bytesPerSecond);
    if (!std::isfinite(t)) t = 0;
    // Stays below the int64 limit of about 9.22e18, so the cast in the return is defined.
    constexpr double maxValue = 9.2e18;
    if (t > maxValue) t = maxValue;
    if (t < -maxValue) t = -maxValue;
    return format(static_cast<std::int64_t>(t), language) + perSecond;
}

}  // namespace ByteFormat
