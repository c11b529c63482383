/*
 * Paints the meter and handles the click that resets its peak hold. Painting turns three role
 * colours and the record's shown numbers into a plan of rectangles, then fills that plan from back
 * to front, so no level arithmetic is done here. A click empties the engine's peak windows instead
 * of the shown numbers, so the lamp follows only when new numbers reach the record.
 */
#include <ryx_loudness/visualization/PeakGRMeter.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/PeakGRMeterLayout.h>

namespace ryx
{
PeakGRMeter::PeakGRMeter(LoudnessInterfaceManager* owner)
    : manager(owner)
{
    observerName = "PeakGRMeter";
    // Attached here and detached in the destructor; without a manager both are skipped.
    if (manager != nullptr)
        manager->attachObserver(this);
    // An opaque JUCE component must cover its whole area itself, which is why both paths through
    // paint begin with fillAll.
    setOpaque(true);
    setInterceptsMouseClicks(true, false);
    setComponentID("PeakGRMeter");
    setTooltip(tooltipText());
}

PeakGRMeter::~PeakGRMeter()
{
    if (manager != nullptr)
        manager->detachObserver(this);
}

juce::String PeakGRMeter::tooltipText()
{
    return juce::StringArray{"Peak / gain reduction meter",
                             "Main LEDs: output peak",
                             "Red hold: peak hold (click to reset)",
                             "Yellow strip: non-limiter gain delta",
                             "Orange segment: gain reduction caused by the built-in limiter",
                             "Bright output line when shown: limiter ceiling"}
        .joinIntoString("\n");
}

void PeakGRMeter::paint(juce::Graphics& g)
{
    if (lookAndFeelManager == nullptr)
    {
        g.fillAll(juce::Colours::black);
        return;
    }
    using Roles = LoudnessLookAndFeelManager;
    const auto colours = PeakGRMeterColours::fromRoles(lookAndFeelManager->getColour(Roles::ROLE_SOURCE),
                                                       lookAndFeelManager->getColour(Roles::ROLE_NORMAL),
                                                       lookAndFeelManager->getColour(Roles::ROLE_OUTPUT));
    const int w = getWidth(), h = getHeight();
    // `shown` is read without the record's mutex because only the message thread uses it.
    const auto plan = planPeakGRMeter(w, h, record.shown);

    g.fillAll(colours.background);
    g.setColour(colours.frame);
    g.drawRect(0, 0, w, h, 2);
    if (plan.holdLamp)
    {
        g.setColour(colours.hold);
        g.fillRect(*plan.holdLamp);
    }
    for (const auto& led : plan.leds)
    {
        g.setColour(led.colour == PeakGRMeterLed::upper   ? colours.upper
                    : led.colour == PeakGRMeterLed::lower ? colours.lower
                                                          : colours.unlit);
        g.fillRect(led.rect);
    }
    // Translucent, so it has to come after the LEDs: it darkens those above the ceiling and leaves
    // them readable.
    if (plan.ceilingShade)
    {
        g.setColour(colours.ceilingShade);
        g.fillRect(*plan.ceilingShade);
    }
    if (plan.ceilingLine)
    {
        g.setColour(colours.ceilingLine);
        g.drawLine(*plan.ceilingLine, 2.0f);
    }
    // The three strip parts share one 2 px column. With 30 dB of limiting and a 30 dB rise they
    // overlap, and the limiter, filled later, stays on top.
    if (plan.gainUp)
    {
        g.setColour(colours.gainStrip);
        g.fillRect(*plan.gainUp);
    }
    if (plan.limiter)
    {
        g.setColour(colours.limiter);
        g.fillRect(*plan.limiter);
    }
    if (plan.gainDown)
    {
        g.setColour(colours.gainStrip);
        g.fillRect(*plan.gainDown);
    }
}

void PeakGRMeter::mouseDown(const juce::MouseEvent&)
{
    if (loudness != nullptr)
    {
        const std::lock_guard<std::mutex> lock(loudness->getHistoryMutex());
        loudness->getHistory().getOutputPeak().clear();
        // The published hold is the windows' maximum as the last block left it: emptied too, so
        // the lamp goes dark at the next timer tick even while no audio runs.
        loudness->windowedOutputPeak.store(-std::numeric_limits<float>::infinity(),
                                           std::memory_order_relaxed);
    }
    // This paint still uses the old shown numbers.
    repaint();
}
} // namespace ryx
