#pragma once

// Probes of the limiter main page's pictures: how much of an area two pictures differ in, and
// the artefact name of an inspected stage.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>

namespace ryx::test
{
/** How many pixels of an area differ (in any channel by more than 8) between two images. */
inline int limiterDifferingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection(a.getBounds()).getIntersection(b.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto q = b.getPixelAt(x, y);
            const int d = std::max({std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                    std::abs(p.getBlue() - q.getBlue())});
            count += d > 8 ? 1 : 0;
        }
    return count;
}

/** The artefact name of an inspected stage (0 to 7; "none" otherwise). */
inline const char* limiterStageArtefactName(int stage)
{
    static const char* const names[] = {"momentary", "short-term", "rms",           "true-peak",
                                        "peak",      "integrated", "gain-response", "compensation"};
    return stage >= 0 && stage < 8 ? names[stage] : "none";
}
} // namespace ryx::test
