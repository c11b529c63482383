/*
 * Keeps seven two-thumb sliders in step with seven pairs of float parameters, in both directions.
 * A drag or double-click moves the thumbs with an asynchronous notification, and the callback set
 * in managerAttached passes the pair to writePair. The way back runs through updateFloatParameter
 * and updateIntParameter, which move thumbs without notification, so a refresh is not written to
 * the engine again. kRangeRows ties a slider's index to its two parameters and also leads from a
 * changed parameter back to its slider. In capture mode a parameter change also posts a message
 * that points the editor's capture focus at the slider.
 */
#include <ryx_loudness/pages/LoudnessGuiRanges.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessEditorView.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>

namespace ryx
{
namespace gui_ranges
{
/** Half the width of a thumb's grab zone, px. */
constexpr int kThumbZone = 6;
/** The single-precision 0.1 of the widening step, as the drag arithmetic uses it. */
const double kWidenPerPixel = static_cast<double>(0.1f);

// The first two fields are float parameter indices, not values; the other two are the values a
// double-click restores.
struct RangeRow
{
    int minimum;
    int maximum;
    float resetMinimum;
    float resetMaximum;
};

// Indexed by the Range enum, so the rows must stay in its order: row 1 is sourcePeak, row 6 is
// sampleAxis.
constexpr RangeRow kRangeRows[LoudnessGuiRanges::numRanges] = {
    {PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, -30.0f, -10.0f},
    {PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS, PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS, -40.0f, -3.0f},
    {PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS, -30.0f, -10.0f},
    {PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS, PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS, -40.0f, -3.0f},
    {PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, -160.0f, 40.0f},
    {PLUGIN_PARAM_FLOAT_DELTA_MIN, PLUGIN_PARAM_FLOAT_DELTA_MAX, -70.0f, 70.0f},
    {PLUGIN_PARAM_FLOAT_SAMPLE_MIN, PLUGIN_PARAM_FLOAT_SAMPLE_MAX, -40.0f, -3.0f},
};

/** The loudness type value "Auto", which follows the stored type. */
constexpr int kLoudnessTypeAuto = 13;

/** To the nearest tenth, halfway cases away from zero. */
double roundToTenth(double value)
{
    // For example, -23.46 becomes -234.6, then -235, then -23.5; the halfway case -0.25 becomes
    // -2.5, then -3, and so gives -0.3.
    return std::round(value * 10.0) / 10.0;
}

/** Whether a float index is one of the fourteen range parameters. */
int rangeOfParam(int index, bool& isMinimum)
{
    for (int range = 0; range < LoudnessGuiRanges::numRanges; ++range)
        if (kRangeRows[range].minimum == index || kRangeRows[range].maximum == index)
        {
            isMinimum = kRangeRows[range].minimum == index;
            return range;
        }
    // The result is the row's index, with -1 for a parameter outside the table; isMinimum is then
    // left as the caller set it.
    return -1;
}
} // namespace gui_ranges

//==================================================================================================
LoudnessGuiRanges::RangeSlider::RangeSlider(juce::Component& ownerView, int minimum, int maximum,
                                            float resetMin, float resetMax)
    : juce::Slider(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox)
    , owner(ownerView)
    , minimumParam(minimum)
    , maximumParam(maximum)
    , resetMinimum(resetMin)
    , resetMaximum(resetMax)
{
    // The description of the minimum parameter serves as the tooltip for both thumbs.
    setTooltip(juce::String::fromUTF8(PluginParams::getFloatParamDescription(minimum)));
    owner.addAndMakeVisible(*this);
}

void LoudnessGuiRanges::RangeSlider::updateRange(LoudnessAudioProcessor& processor)
{
    // Both thumbs share one track, so the minimum parameter's range stands for the pair.
    auto* parameter = processor.getHostParameters().getFloatParameter(minimumParam);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // A reversed range collapses to an empty one here and is then skipped by the test below.
    const double end = std::max(range.end, range.start);
    // An empty range would leave the slider without a track; keep the one it has.
    if (!(end > range.start))
        return;
    setRange(range.start, end, range.interval);
}

// With thumbs at 40 and 100, x from 34 to 45 takes the minimum, 46 to 94 the whole range, 95 to
// 106 the maximum, and anything outside nothing. The order of the tests settles overlaps: with
// thumbs at 40 and 44, x = 42 still takes the minimum and 46 to 50 the maximum. A whole-range zone
// exists only when the thumbs are at least 12 px apart.
int LoudnessGuiRanges::RangeSlider::getDragModeAt(int x) const
{
    const int a = static_cast<int>(getPositionOfValue(getMinValue()));
    const int b = static_cast<int>(getPositionOfValue(getMaxValue()));
    if (x < a - gui_ranges::kThumbZone)
        return dragNone;
    if (x < a + gui_ranges::kThumbZone)
        return dragMinimum;
    if (x <= b - gui_ranges::kThumbZone)
        return dragRange;
    if (x <= b + gui_ranges::kThumbZone)
        return dragMaximum;
    return dragNone;
}

int LoudnessGuiRanges::RangeSlider::getDragMode(const juce::MouseEvent& event) const
{
    // The press position is used and not the current one, so the result does not change while the
    // pointer moves.
    return getDragModeAt(juce::roundToInt(event.mouseDownPosition.x));
}

bool LoudnessGuiRanges::RangeSlider::isBlockedByDisabling() const
{
    // JUCE delivers mouse events to disabled components too, so the press and drag handlers ask
    // here. A disabled ancestor counts as well.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

void LoudnessGuiRanges::RangeSlider::setThumbs(double minimum, double maximum)
{
    // Nudging is off, so a thumb stops at the other one instead of pushing it. The asynchronous
    // notifications merge into one callback after both moves, so writePair sees the finished pair.
    setMinValue(minimum, juce::sendNotificationAsync, false);
    setMaxValue(maximum, juce::sendNotificationAsync, false);
}

// Replaces the base class's press handling and stores what the drag is measured from. Since
// mouseDrag works from these start values and not from its last step, rounding does not add up
// over a long drag.
void LoudnessGuiRanges::RangeSlider::mouseDown(const juce::MouseEvent& event)
{
    if (isBlockedByDisabling())
        return;
    ctrlWasDown = event.mods.isCtrlDown();
    anchor = event.mouseDownPosition.roundToInt();
    dragMode = getDragMode(event);
    minimumAtStart = getMinValue();
    maximumAtStart = getMaxValue();
    // At least 1, because the width is a divisor below and a slider that is not laid out yet has
    // width 0.
    const int width = std::max(1, getWidth());
    valueAtStart = proportionOfLengthToValue(juce::jlimit(0.0, 1.0, static_cast<double>(anchor.x) / width));
}

void LoudnessGuiRanges::RangeSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (isBlockedByDisabling())
        return;
    const bool ctrl = event.mods.isCtrlDown();
    const auto position = event.getPosition();
    // Pressing Ctrl in the middle of a drag sets a new anchor, so the widening starts from zero at
    // that point instead of jumping by the vertical distance already covered.
    if (ctrl && !ctrlWasDown)
        anchor = position;
    ctrlWasDown = ctrl;

    int px = 0;
    int dy = 0;
    if (ctrl)
    {
        // While Ctrl is held the horizontal position is frozen at the anchor and vertical movement
        // alone counts.
        px = anchor.x;
        dy = position.y - anchor.y;
    }
    else
    {
        px = position.x;
        dy = position.y - juce::roundToInt(event.mouseDownPosition.y);
    }

    const double width = std::max(1, getWidth());
    // The proportion at which the minimum belongs: the pointer's, less the distance between the
    // grabbed point and the minimum at the press. On a track from -60 to 0 that is 300 px wide,
    // with thumbs at -30 and -10, a press at x = 200 grabs -20. Dragging to x = 230 gives 0.767 -
    // 0.167 = 0.6, so m is -24.
    const double p =
        px / width - (valueToProportionOfLength(valueAtStart) - valueToProportionOfLength(minimumAtStart));
    const double m = gui_ranges::roundToTenth(p * (getMaximum() - getMinimum()) + getMinimum());
    const double span = maximumAtStart - minimumAtStart;

    switch (dragMode)
    {
        case dragMinimum:
            setMinValue(m, juce::sendNotificationAsync, false);
            break;
        case dragMaximum:
            // m is the place of the minimum in all drag modes, so the maximum is found by adding
            // the span from the press. In the example above that is -24 + 20 = -4.
            setMaxValue(m + span, juce::sendNotificationAsync, false);
            break;
        case dragRange:
        {
            double newMinimum = m;
            double newMaximum = m + span;
            if (event.mods.isShiftDown() || ctrl)
            {
                // Moving down widens and moving up narrows, by the same amount on both sides: 20
                // px down lowers the minimum by 2 and raises the maximum by 2.
                const double d = dy * gui_ranges::kWidenPerPixel;
                newMinimum = m - d;
                newMaximum += d;
            }
            setThumbs(newMinimum, newMaximum);
            break;
        }
        default:
            break;
    }
}

void LoudnessGuiRanges::RangeSlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    // The zones are those of a drag: a thumb resets alone, the stretch between the thumbs resets
    // both.
    switch (getDragMode(event))
    {
        case dragMinimum:
            setMinValue(resetMinimum, juce::sendNotificationAsync, false);
            break;
        case dragMaximum:
            setMaxValue(resetMaximum, juce::sendNotificationAsync, false);
            break;
        case dragRange:
            // Move the thumb first that the other one would otherwise stop.
            if (getMaxValue() < resetMinimum)
            {
                // With thumbs at -38 and -35 and resets of -30 and -10, the minimum would stop at
                // -35, so the maximum has to make room first.
                setMaxValue(resetMaximum, juce::sendNotificationAsync, false);
                setMinValue(resetMinimum, juce::sendNotificationAsync, false);
            }
            else
            {
                // Here the minimum goes first: from -5 and -3 with the same resets, a maximum
                // moved first would stop at -5.
                setThumbs(resetMinimum, resetMaximum);
            }
            break;
        default:
            break;
    }
}

juce::Rectangle<float> LoudnessGuiRanges::RangeSlider::getCaptureFocusArea(juce::LookAndFeel* normal)
{
    auto& lookAndFeel = normal != nullptr ? *normal : getLookAndFeel();
    const auto layout = lookAndFeel.getSliderLayout(*this);
    auto area = layout.sliderBounds;
    if (area.getWidth() < 1 || area.getHeight() < 1)
        area = layout.textBoxBounds;
    // The layout is in the slider's own coordinates; adding its position gives the parent's, which
    // focusCaptureOn converts further to the editor's.
    return area.translated(getX(), getY()).toFloat();
}

//==================================================================================================
LoudnessGuiRanges::LoudnessGuiRanges(juce::Component& mainView)
{
    observerName = "LoudnessGuiRanges";
    for (int range = 0; range < numRanges; ++range)
    {
        const auto& row = gui_ranges::kRangeRows[range];
        sliders[static_cast<size_t>(range)] = std::make_unique<RangeSlider>(
            mainView, row.minimum, row.maximum, row.resetMinimum, row.resetMaximum);
    }
}

LoudnessGuiRanges::~LoudnessGuiRanges()
{
    // Unregister before the sliders are freed, because floatParameterChanged reads the array from
    // any thread.
    if (loudness != nullptr)
        loudness->PluginParams::removeListener(this);
    for (auto& slider : sliders)
        slider.reset();
}

void LoudnessGuiRanges::managerAttached(LoudnessInterfaceManager* /*manager*/)
{
    for (auto& owned : sliders)
    {
        auto* slider = owned.get();
        // The raw pointer is sound because this object owns the slider that holds the callback.
        // Until this has run, dragging moves thumbs but writes nothing.
        slider->onValueChange = [this, slider] { writePair(*slider); };
    }
}

void LoudnessGuiRanges::updateRanges(LoudnessAudioProcessor& audioProcessor)
{
    for (auto& slider : sliders)
        slider->updateRange(audioProcessor);
}

void LoudnessGuiRanges::writePair(RangeSlider& slider)
{
    if (loudness == nullptr)
        return;
    const float minimum = static_cast<float>(slider.getMinValue());
    const float maximum = static_cast<float>(slider.getMaxValue());
    // The comparison is strict, so two thumbs on the same value, such as -20 and -20, count as
    // empty and are not stored.
    if (minimum < maximum)
    {
        loudness->setFloat(slider.getMinimumParam(), minimum);
        loudness->setFloat(slider.getMaximumParam(), maximum);
        return;
    }
    // An empty or inverted pair is not written: the thumbs return to the stored values.
    slider.setMinValue(loudness->getFloat(slider.getMinimumParam()), juce::sendNotificationAsync, false);
    // If these moves change a thumb they notify as well, and writePair runs again on the result.
    slider.setMaxValue(loudness->getFloat(slider.getMaximumParam()), juce::sendNotificationAsync, false);
}

bool LoudnessGuiRanges::isPeakType(int loudnessType) noexcept
{
    // These types use the dBFS pairs of source and target; the others use the LUFS pairs.
    return loudnessType == 3 || loudnessType == 4 || loudnessType == 8 || loudnessType == 9;
}

void LoudnessGuiRanges::floatParameterChanged(int index, float, float, bool)
{
    bool isMinimum = false;
    const int range = gui_ranges::rangeOfParam(index, isMinimum);
    // Leaves before anything is posted, so outside a capture run a parameter change costs no
    // message.
    if (range < 0 || !isCaptureMode())
        return;
    // Any thread: the slider's geometry is read on the message thread only.
    const juce::Component::SafePointer<RangeSlider> slider(sliders[static_cast<size_t>(range)].get());
    // Just the pointer travels with the message, so the string has to stay valid until the message
    // runs.
    const char* id = PluginParams::getFloatParamId(index);
    juce::MessageManager::callAsync(
        [this, slider, id]
        {
            if (slider != nullptr) // the slider lives exactly as long as this object
                focusCaptureOn(*slider, id);
        });
}

void LoudnessGuiRanges::focusCaptureOn(RangeSlider& slider, const char* id)
{
    // The capture camera of the editor takes the area under the id, in editor coordinates.
    const auto area = slider.getCaptureFocusArea(
        lookAndFeelManager != nullptr ? LoudnessGuiLookAndFeel::get(lookAndFeelManager, 1) : nullptr);
    // The id and the counter are updated before the checks below, so they also record a focus that
    // no editor takes or whose area is empty.
    lastCaptureFocusId = id;
    ++captureFocusUpdates;
    auto* editorView = LoudnessEditorView::of(editor);
    if (editorView == nullptr || area.isEmpty())
        return;
    auto* parent = slider.getParentComponent();
    auto* owner = &editorView->getEditorComponent();
    editorView->setCaptureFocus(id, parent != nullptr ? owner->getLocalArea(parent, area) : area);
}

void LoudnessGuiRanges::updateFloatParameter(int index, float value)
{
    if (loudness == nullptr)
        return;
    bool isMinimum = false;
    const int range = gui_ranges::rangeOfParam(index, isMinimum);
    if (range < 0)
        return;
    // The three axis ranges apply to all loudness types. A source or target range is shown only if
    // its kind matches the stored type: with type 3 a sourcePeak change moves its thumb and a
    // sourceLoudness change is ignored.
    if (range != loudnessAxis && range != deltaAxis && range != sampleAxis)
    {
        const bool peakRange = range == sourcePeak || range == targetPeak;
        if (peakRange != isPeakType(loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2)))
            return;
    }
    // Nudging is on here, so the two halves of a pair may arrive one after the other: going from
    // -30 and -20 to -15 and -5, the new minimum pushes the maximum to -15 until its own update
    // sets -5.
    auto& slider = *sliders[static_cast<size_t>(range)];
    if (isMinimum)
        slider.setMinValue(value, juce::dontSendNotification, true);
    else
        slider.setMaxValue(value, juce::dontSendNotification, true);
}

void LoudnessGuiRanges::updateIntParameter(int index, int value)
{
    if (index != PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2 || loudness == nullptr)
        return;
    auto& engine = *loudness;
    const auto storedIsPeak = [&engine]
    { return isPeakType(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2)); };
    // Auto is not a peak type by number, so it has to be replaced by the stored type before the
    // pair is chosen.
    const int type =
        value == gui_ranges::kLoudnessTypeAuto ? engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2) : value;
    const bool peak = isPeakType(type);
    auto& source = *sliders[static_cast<size_t>(peak ? sourcePeak : sourceLoudness)];
    auto& target = *sliders[static_cast<size_t>(peak ? targetPeak : targetLoudness)];
    const struct
    {
        RangeSlider* slider;
        bool minimum;
    } steps[4] = {{&source, true}, {&source, false}, {&target, true}, {&target, false}};
    for (const auto& step : steps)
    {
        // The stored type is read again before every step. If it no longer matches the kind chosen
        // above, the step is skipped, so thumbs are not moved for a type that has since changed.
        if (storedIsPeak() != peak)
            continue;
        const int param = step.minimum ? step.slider->getMinimumParam() : step.slider->getMaximumParam();
        const double stored = engine.getFloat(param);
        if (step.minimum)
            step.slider->setMinValue(stored, juce::dontSendNotification, true);
        else
            step.slider->setMaxValue(stored, juce::dontSendNotification, true);
    }
}

void LoudnessGuiRanges::setVisualRangesEnabled(bool enabled)
{
    // Disabling also stops their drags, through isBlockedByDisabling; the source and target
    // sliders are left alone.
    for (const int range : {loudnessAxis, deltaAxis, sampleAxis})
        sliders[static_cast<size_t>(range)]->setEnabled(enabled);
}
} // namespace ryx
