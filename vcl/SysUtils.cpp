#include "vcl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <utility>
#include <vector>

namespace vcl {

Exception::Exception(std::string message) : Message(std::move(message)) {}

const char* Exception::what() const noexcept { return Message.c_str(); }

namespace {

constexpr int kSignificantDigits = 15;

/// The decimal digits of `magnitude` (> 0) written in scientific form with
/// `precision` digits after the point, e.g. "1.2345e+17".
std::string scientific(long double magnitude, int precision)
{
    // Enough for the longest exponent and every digit asked for.
    std::vector<char> buffer(static_cast<std::size_t>(precision) + 16);
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific, precision);
    return std::string(buffer.data(), result.ptr);
#else
    // The browser build's standard library writes no floating point with
    // to_chars; its printf is exact as well, and that build never leaves the
    // "C" locale.
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*Le", precision, magnitude);
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
#endif
}

struct Decimal {
    std::string digits; ///< significant digits, no trailing zeros
    int exponent = 0;   ///< the value is 0.digits * 10^exponent
};

/// `magnitude` rounded to 15 significant digits, an exact half rounded away
/// from zero as the classic conversion does (to_chars alone would round it to
/// even).
Decimal roundToSignificant(long double magnitude)
{
    // 25 digits settle the direction unless digits 16 to 25 read 5000000000;
    // only then is the exact expansion needed, which for the smallest long
    // double runs to some 11,500 digits.
    constexpr int kProbe = 25;
    std::string text = scientific(magnitude, kProbe - 1);
    std::string digits = text.substr(0, 1) + text.substr(2, kProbe - 1);
    if (digits.compare(kSignificantDigits, std::string::npos, "5000000000") == 0) {
        text = scientific(magnitude, 12000);
        digits = text.substr(0, 1) + text.substr(2, text.find('e') - 2);
    }
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    exponent += 1;

    const bool roundUp = digits[kSignificantDigits] >= '5';
    digits.resize(kSignificantDigits);
    if (roundUp) {
        int i = kSignificantDigits - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, exponent};
}

} // namespace

std::string FloatToStr(long double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    const Decimal decimal = roundToSignificant(std::fabs(value));
    const std::string& digits = decimal.digits;
    const int exponent = decimal.exponent;
    std::string out = value < 0 ? "-" : "";

    // The classic general format: fixed while the integer part fits the 15
    // digits and the value is at least 0.0001 (0.1 * 10^-3); below that,
    // 0.00001 already reads "1E-5".
    if (exponent > kSignificantDigits || exponent < -3) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent - 1);
    } else if (exponent <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    } else if (digits.size() <= static_cast<std::size_t>(exponent)) {
        out += digits + std::string(static_cast<std::size_t>(exponent) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent)) + "." + digits.substr(static_cast<std::size_t>(exponent));
    }
    return out;
}

} // namespace vcl
