#pragma once
// Help files made up for tests of the help reader and viewer.

#include <cstddef>
#include <string>

namespace help_samples {

// A well-formed help file of exactly `size` bytes (at least 32): a topic
// "F1", then as many topics of 8000 bytes as fill the rest, since one topic
// may not hold the whole file.
inline std::string HelpFileOfSize(std::size_t size)
{
    constexpr std::size_t kBody = 8000;
    constexpr std::size_t kHeaderRoom = 32;
    std::string file = "#topic F1 Справка\n";
    for (int topic = 1; size - file.size() > kBody + 1 + kHeaderRoom; ++topic)
        file += std::string(kBody, 'a') + "\n#topic T" + std::to_string(topic) + " Раздел\n";
    file += std::string(size - file.size() - 1, 'a') + "\n";
    return file;
}

} // namespace help_samples
