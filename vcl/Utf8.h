#pragma once
// Strict UTF-8, as every reader of the platform layer takes it: overlong
// forms, surrogates and code points beyond U+10FFFF are refused, so that
// what passes can go to any UTF-8 consumer as it stands.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

/// Where the first sequence that is not well-formed UTF-8 starts, if any.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

inline bool IsValidUtf8(std::string_view text) { return !FirstInvalidUtf8(text); }

/// Appends a scalar value (not a surrogate, at most U+10FFFF) as UTF-8;
/// the caller has ruled out the rest.
void AppendUtf8(std::string& out, char32_t code);

} // namespace vcl
