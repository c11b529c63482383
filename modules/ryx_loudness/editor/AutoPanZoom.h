#pragma once

// The virtual camera of a capture run: a view rectangle over the editor that follows the
// controls the script changes. Reported focus rectangles live for a hold time; the view is
// driven towards their padded union by a damped spring.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace ryx
{
/** No lock of its own: setFocus and advance run on one thread at a time (in a capture run both
    on the message thread, between frames). */
class AutoPanZoom
{
public:
    struct Focus
    {
        std::string name;              // the reporting control's parameter id
        juce::Rectangle<float> bounds; // editor pixels
        double remainingSeconds = 0.0;
    };

    /** Reports a focus under `name` (case-sensitive). Ignored while disabled, for a null name,
        at negative coordinates or with an empty size; a known name gets the new bounds and a
        fresh hold time, a new one is appended. */
    void setFocus(const char* name, juce::Rectangle<float> bounds);

    /** Ages the foci by `dt` seconds (a focus whose time runs out is removed), moves the view
        towards the aspect-fitted target and returns it. The first call starts the view at the
        padded fallback. Non-finite results leave the view as it was. */
    juce::Rectangle<float> advance(double dt, juce::Rectangle<float> fallback, float aspect);

    /** The target before the aspect fit: the padded union of the foci, at least `minWidth`
        wide and at most `maxZoom` times zoomed against the fallback; the padded fallback
        without a focus. */
    juce::Rectangle<float> computeTarget(juce::Rectangle<float> fallback) const;

    bool enabled = false;
    double holdSeconds = 2.0;     // s
    float focusPadding = 20.0f;   // editor pixels on every side
    float fallbackPadding = 0.0f; // editor pixels on every side
    float minWidth = 256.0f;      // editor pixels
    float maxZoom = 2.0f;         // values below 1 count as 1
    float frequency = 1.0f;       // Hz, natural frequency of the spring
    float damping = 0.9f;         // damping ratio of the spring
    juce::Rectangle<float> bounds;
    float velocity[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, width, height per second
    std::vector<Focus> focusList;
};
} // namespace ryx
