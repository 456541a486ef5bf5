#include "vcl/SysUtils.h"

#include <utility>

namespace vcl {

Exception::Exception(std::string message) : Message(std::move(message)) {}

const char* Exception::what() const noexcept { return Message.c_str(); }

std::string FloatToStr(long double value)
{
    return std::to_string(static_cast<double>(value));
}

} // namespace vcl
