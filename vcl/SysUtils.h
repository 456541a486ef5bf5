#pragma once
// The platform's exception family and number formatting.

#include <exception>
#include <string>

namespace vcl {

/// The root of the platform's exceptions; `Message` is what ShowException
/// displays.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    std::string Message;
    const char* what() const noexcept override;
};

/// The classic general format: at most 15 significant digits, no trailing
/// zeros, exponent form for very large or very small magnitudes, '.' as the
/// decimal separator whatever the locale.
std::string FloatToStr(long double value);

} // namespace vcl
