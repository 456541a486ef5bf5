#pragma once
// Strict UTF-8, as every reader of the platform layer takes it: overlong
// forms, surrogates and code points beyond U+10FFFF are refused, so that
// what passes can go to any UTF-8 consumer as it stands.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vcl {

/// Where the first sequence that is not well-formed UTF-8 starts, if any.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

inline bool IsValidUtf8(std::string_view text) { return !FirstInvalidUtf8(text); }

} // namespace vcl
