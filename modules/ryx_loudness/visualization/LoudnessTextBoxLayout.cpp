/*
 * Places text boxes by pure arithmetic on rectangles, with no state between calls. A caller gets
 * the size from the text, turns anchor point and size into a box, and may then clamp it or move it
 * off an obstacle. The anchor table yields a lower-left corner, while the rectangles are stored
 * from their top edge, so the box height is subtracted once in between. Obstacle avoidance builds
 * its candidates first and then ranks them by overlap and distance.
 */
#include <ryx_loudness/visualization/LoudnessTextBoxLayout.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
float textBoxLayoutOverlap(juce::Rectangle<float> a, juce::Rectangle<float> b) noexcept
{
    // Rectangles that only touch, or lie apart, give an area of 0. Candidates placed flush against
    // the grown obstacle therefore count as clear.
    const auto common = a.getIntersection(b);
    return common.getWidth() * common.getHeight();
}
} // namespace

juce::Point<float> textBoxSize(float widestLine, int lines, const LoudnessTextBoxMetrics& metrics,
                               bool boxed) noexcept
{
    // Zero or negative line counts are sized as one line, which also keeps the gap count from
    // going negative. Two lines of font height 12, 50 wide, with padding 3 give 56 by 32, or 60 by
    // 35 boxed.
    const int n = std::max(1, lines);
    const float w = widestLine + 2.0f * metrics.padding;
    const float h = static_cast<float>(n) * metrics.fontHeight + static_cast<float>(n - 1) * kTextBoxLineGap +
                    2.0f * metrics.padding;
    return boxed ? juce::Point<float>{w + kTextBoxExtraWidth, h + kTextBoxExtraHeight}
                 : juce::Point<float>{w, h};
}

juce::Point<float> textBoxCorner(int anchor, juce::Point<float> p, juce::Point<float> size,
                                 juce::Rectangle<float> clip, const LoudnessTextBoxMetrics& metrics) noexcept
{
    const float w = size.x, h = size.y;
    // Centres the box across the clip when the anchor point lies on the clip's right edge: clip 0
    // to 200, width 40 and x 200 give a left edge of 80.
    const float centredX = p.x - (clip.getWidth() + w) / 2.0f;
    switch (anchor)
    {
        case 1:
            return {centredX, p.y + h};
        case 2:
            return {p.x - w / 2.0f, p.y + h};
        case 3:
            return {p.x - w, p.y - h};
        case 4:
            return {p.x, p.y - h / 2.0f};
        case 5:
            return {centredX, p.y + (clip.getHeight() - h) / 2.0f};
        case 6:
            return {p.x - w, p.y + 2.0f * metrics.padding + metrics.fontHeight / 2.0f};
        case 7:
            return {p.x, p.y};
        case 8:
            return {centredX, p.y + 2.5f * h};
        case 9:
            return {p.x - w, p.y};
        case kTextBoxHoverAnchor:
            // The corner is the box's bottom, so the box ends 10 px above the point.
            return {p.x - w / 2.0f, p.y - 10.0f};
        default:
            return {p.x, p.y + h};
    }
}

juce::Rectangle<float> textBoxAt(int anchor, juce::Point<float> anchorPoint, juce::Point<float> size,
                                 juce::Rectangle<float> clip, const LoudnessTextBoxMetrics& metrics) noexcept
{
    const auto corner = textBoxCorner(anchor, anchorPoint, size, clip, metrics);
    return {corner.x, corner.y - size.y, size.x, size.y};
}

juce::Rectangle<float> clampTextBox(juce::Rectangle<float> box, juce::Rectangle<float> clip) noexcept
{
    // The maximum is applied last, which decides the oversized case: a box 120 wide in a clip from
    // 0 to 100 is first pushed to -20 and then brought back to 0.
    box.setX(std::max(clip.getX(), std::min(box.getX(), clip.getRight() - box.getWidth())));
    box.setY(std::max(clip.getY(), std::min(box.getY(), clip.getBottom() - box.getHeight())));
    return box;
}

juce::Rectangle<float> grownTextBoxObstacle(juce::Rectangle<float> obstacle, juce::Rectangle<float> clip,
                                            const LoudnessTextBoxMetrics& metrics) noexcept
{
    // The floor of 8 takes effect below a padding of 2; the default padding of 3 gives 12.
    const float k = std::max(8.0f, 4.0f * metrics.padding);
    return obstacle.expanded(k).getIntersection(clip);
}

std::array<juce::Rectangle<float>, 5>
textBoxCandidates(juce::Rectangle<float> box, juce::Rectangle<float> obstacle, juce::Rectangle<float> clip,
                  const LoudnessTextBoxMetrics& metrics, bool clamp) noexcept
{
    const auto grown = grownTextBoxObstacle(obstacle, clip, metrics);
    std::array<juce::Rectangle<float>, 5> candidates{
        {box, box.withX(grown.getRight()), box.withX(grown.getX() - box.getWidth()),
         box.withY(grown.getBottom()), box.withY(grown.getY() - box.getHeight())}};
    // Clamping can push a candidate back onto the obstacle, so overlap has to be measured on these
    // final positions.
    if (clamp)
        for (auto& candidate : candidates)
            candidate = clampTextBox(candidate, clip);
    return candidates;
}

juce::Rectangle<float> avoidTextBoxObstacle(juce::Rectangle<float> box, juce::Rectangle<float> obstacle,
                                            juce::Rectangle<float> clip,
                                            const LoudnessTextBoxMetrics& metrics, bool clamp) noexcept
{
    // Growing an empty rectangle would give it an area and push boxes away from nothing.
    if (obstacle.isEmpty())
        return box;
    const auto grown = grownTextBoxObstacle(obstacle, clip, metrics);
    const auto candidates = textBoxCandidates(box, obstacle, clip, metrics, clamp);
    const auto distance = [&box](juce::Rectangle<float> r)
    { return r.getPosition().getDistanceFrom(box.getPosition()); };
    size_t best = 0;
    // Example: obstacle (50, 50, 20, 20) with padding 3 grows to 38..82 on both axes. A box at
    // (60, 60), 30 by 10, overlaps it; right and below are both clear at distance 22, and right
    // wins because the strict comparison keeps the earlier one.
    for (size_t i = 1; i < candidates.size(); ++i)
    {
        const float overlap = textBoxLayoutOverlap(candidates[i], grown);
        const float bestOverlap = textBoxLayoutOverlap(candidates[best], grown);
        const bool clear = overlap <= 0.0f, bestClear = bestOverlap <= 0.0f;
        bool better = false;
        if (clear != bestClear)
            better = clear;
        else if (!clear && overlap != bestOverlap)
            better = overlap < bestOverlap;
        else
            better = distance(candidates[i]) < distance(candidates[best]);
        if (better)
            best = i;
    }
    return candidates[best];
}
} // namespace ryx
