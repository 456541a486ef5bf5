#pragma once
// What the soak runs share: their length from the environment, and the
// process's resident memory.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace soak {

/// A positive whole number from the environment, or `fallback` when the
/// variable is unset; `make soak` lengthens the runs this way.
inline long long fromEnvironment(const char* name, long long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return (*end == '\0' && value > 0) ? value : fallback;
}

/// The resident set of this process in bytes, or 0 if it cannot be read.
inline std::size_t residentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(statm, "%llu %llu", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

/// AddressSanitizer keeps freed memory in quarantine and grows it on its
/// own schedule, so the resident set says nothing about our leaks there;
/// its leak checker does that job instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryMeaningful = false;
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif

/// The most the resident set may grow over a whole run: anything that
/// grows with the number of events would pass it within hours.
inline constexpr std::size_t kAllowedGrowthBytes = std::size_t{1} << 20;

} // namespace soak
