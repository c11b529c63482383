#pragma once

// Where the plot's text boxes go, without pixels: the box size of a text, the anchor table that
// places the box relative to its anchor point, the clamp into the clip rectangle and the five
// candidate positions by which a hover box keeps clear of the tooltip's area. Component
// coordinates (y down).

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace ryx
{
/** What the box size depends on. */
struct LoudnessTextBoxMetrics
{
    float padding = 3.0f;    ///< `m_labelPadding`, px
    float fontHeight = 0.0f; ///< ascent plus descent of the label font, px
};

/** The anchor that keeps a box clear of an obstacle (the hover text's). */
constexpr int kTextBoxHoverAnchor = 10;
/** Lines of a multi-line text are this far apart, px. */
constexpr float kTextBoxLineGap = 2.0f;
/** The box is this much wider and higher than its text, px. */
constexpr float kTextBoxExtraWidth = 4.0f, kTextBoxExtraHeight = 3.0f;

/** Width and height of a text of `lines` lines whose widest line is `widestLine` px wide:
    widest + 2 padding by lines x font height + gaps + 2 padding; boxed: 4 px wider and 3 px
    higher. */
juce::Point<float> textBoxSize(float widestLine, int lines, const LoudnessTextBoxMetrics& metrics,
                               bool boxed) noexcept;

/** The lower-left corner (x', y') of a box of size (w, h) for anchor point (x, y):
    1 (x - (clip w + w) / 2, y + h), 2 (x - w / 2, y + h), 3 (x - w, y - h), 4 (x, y - h / 2),
    5 (x - (clip w + w) / 2, y + (clip h - h) / 2), 6 (x - w, y + 2 padding + font height / 2),
    7 (x, y), 8 (x - (clip w + w) / 2, y + 2.5 h), 9 (x - w, y), 10 (x - w / 2, y - 10),
    any other (x, y + h). */
juce::Point<float> textBoxCorner(int anchor, juce::Point<float> anchorPoint, juce::Point<float> size,
                                 juce::Rectangle<float> clip, const LoudnessTextBoxMetrics& metrics) noexcept;

/** The box of that corner: from (x', y' - h) to (x' + w, y'). */
juce::Rectangle<float> textBoxAt(int anchor, juce::Point<float> anchorPoint, juce::Point<float> size,
                                 juce::Rectangle<float> clip, const LoudnessTextBoxMetrics& metrics) noexcept;

/** The box moved inside `clip` (left and top edges win when it is larger). */
juce::Rectangle<float> clampTextBox(juce::Rectangle<float> box, juce::Rectangle<float> clip) noexcept;

/** The obstacle grown by K = max(8, 4 x padding) on every side, limited to the clip. */
juce::Rectangle<float> grownTextBoxObstacle(juce::Rectangle<float> obstacle, juce::Rectangle<float> clip,
                                            const LoudnessTextBoxMetrics& metrics) noexcept;

/** The five positions tried for a box against an obstacle, in order: the box itself, then
    right of, left of, below and above the grown obstacle (touching it, so K px from the
    obstacle), each clamped into the clip when `clamp` is set. */
std::array<juce::Rectangle<float>, 5>
textBoxCandidates(juce::Rectangle<float> box, juce::Rectangle<float> obstacle, juce::Rectangle<float> clip,
                  const LoudnessTextBoxMetrics& metrics, bool clamp) noexcept;

/** The candidate that wins: one that does not overlap the grown obstacle beats one that does;
    of two overlapping ones the smaller overlap wins, otherwise the one nearer to the box's own
    position; earlier candidates win ties. An empty obstacle leaves the box where it is. */
juce::Rectangle<float> avoidTextBoxObstacle(juce::Rectangle<float> box, juce::Rectangle<float> obstacle,
                                            juce::Rectangle<float> clip,
                                            const LoudnessTextBoxMetrics& metrics, bool clamp) noexcept;
} // namespace ryx
