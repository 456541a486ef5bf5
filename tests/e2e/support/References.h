#pragma once
// What the window must show, computed by the program's own window class on
// the offscreen platform in this test process: the pictures of the images
// at the states the tests bring the real program into.

#include "XServer.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace e2e {

std::uint64_t HashOf(const Image& image);

struct References {
    /// Image1 in the stationary-charge view at alfa 0: the first picture
    /// (index 0) and the frames of the 121 timer events that repeat for ever
    /// (1..121), by the hash of their pixels.
    std::unordered_map<std::uint64_t, int> chargeFrames;
    /// Image1 in the stationary-field view at alfa 0: every frame, whatever
    /// the particle's drift.
    std::unordered_set<std::uint64_t> fieldFrames;
    /// Image2, Image3 and Label2 at alfa 0 and after one "alfa+".
    Image velocity0, force0, velocity10, force10;
    Image label0, label10;

    static const References& Get();
};

/// The title of a topic in a help file ("#topic <id> <title>" lines), or "".
std::string HelpTopicTitle(const std::string& helpText, const std::string& topic);

/// Writes a screenshot where a failing test leaves it for a person to look at.
std::string SaveForInspection(const Image& image, const std::string& name);

} // namespace e2e
