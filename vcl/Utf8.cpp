/*
 * Finds the first ill-formed UTF-8 sequence in a text, and encodes single code points. The check
 * steps from lead byte to lead byte, so its index stands at a sequence's start on each pass and is
 * what a failure returns. The encoder tests nothing but the size of the code.
 */
#include "vcl/Utf8.h"

namespace vcl {

std::optional<std::size_t> FirstInvalidUtf8(std::string_view text)
{
    // Unsigned, because a negative char would pass as a lead below 0x80.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        // The second byte's range is what rules out overlong forms (E0, F0),
        // surrogates (ED) and code points past U+10FFFF (F4).
        unsigned char secondMin = 0x80, secondMax = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) secondMin = 0xA0;
            if (lead == 0xED) secondMax = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) secondMin = 0x90;
            if (lead == 0xF4) secondMax = 0x8F;
        } else {
            // Stray continuation bytes (80 to BF), C0 and C1, which could only start overlong
            // forms, and F5 to FF end here.
            return i;
        }
        // Must come before the loop, whose reads are unchecked: a text ending in E2 82 is refused
        // at E2.
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = byte(i + k);
            const unsigned char lo = k == 1 ? secondMin : 0x80;
            const unsigned char hi = k == 1 ? secondMax : 0xBF;
            if (c < lo || c > hi)
                return i;
        }
        i += length;
    }
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace vcl
