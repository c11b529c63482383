#pragma once

// The peak and gain-reduction meter beside the plot: a column of LEDs for the output peak, a
// red hold lamp, the limiter ceiling and a strip for the gain change along the right edge, and
// the record of meter numbers that the visualization publishes for it (render and message
// thread) and its 16 ms timer copies. Clicking it resets the peak hold.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <limits>
#include <mutex>

namespace ryx
{
class LoudnessInterfaceManager;

class PeakGRMeter : public LoudnessInterfaceObserver,
                    public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    /** The meter's five numbers, dB: 0 output peak, 1 peak hold, 2 limiter ceiling, 3 gain
        change, 4 limiter gain reduction. */
    using Numbers = std::array<float, 5>;
    static constexpr Numbers defaultNumbers{{-std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(), 0.0f, 0.0f}};

    /** Guarded by `mutex`, which both sides hold only for the copy. */
    struct Record
    {
        std::mutex mutex;
        Numbers pending = defaultNumbers; ///< the newest publication
        bool fresh = false;               ///< set by a publication, cleared by the timer
        Numbers shown = defaultNumbers;   ///< what the meter paints (message thread)
    };

    /** Attaches to the manager (the editor); null: none. Message thread. */
    explicit PeakGRMeter(LoudnessInterfaceManager* manager);
    ~PeakGRMeter() override;

    Record& getRecord() noexcept { return record; }

    /** The tooltip: six lines naming what each part of the meter shows. */
    static juce::String tooltipText();

    /** Paints the shown numbers (message thread). */
    void paint(juce::Graphics& g) override;
    /** Empties the engine's peak windows under its history mutex (the hold lamp goes dark at
        the next timer tick) and repaints. */
    void mouseDown(const juce::MouseEvent& e) override;

private:
    LoudnessInterfaceManager* manager = nullptr;
    Record record;
};
} // namespace ryx
