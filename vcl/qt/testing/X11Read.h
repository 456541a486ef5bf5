#pragma once
// What the X server shows of a window: the tests' view of the images'
// shared-memory path, which no widget grab can see.

#include <cstdint>
#include <vector>

namespace vcl::detail::x11 {

/// What the server shows in the window (mapped and unobscured), as
/// 0x00RRGGBB pixels row by row; empty when it shows nothing or the images
/// do not take the shared-memory path here.
std::vector<std::uint32_t> Read(unsigned long window, int width, int height);

} // namespace vcl::detail::x11
