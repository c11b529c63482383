// The plot's hover and dragging: hit tests of the published items, drags into parameters,
// double-click defaults and the drag tooltip.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/player/LoudnessAudioFile.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>

namespace ryx
{
namespace
{
// NaN fails ordinary comparisons and infinity spoils pixel arithmetic, so both tooltip setters
// test a position here before it is stored or drawn from.
bool dragHandlerPointIsFinite(juce::Point<float> p) noexcept
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Read afresh from each drag event, so pressing or releasing a key in mid-drag takes effect with
// the next mouse movement.
rangedrag::DragModifiers dragHandlerModifiers(const juce::MouseEvent& e) noexcept
{
    return {e.mods.isCtrlDown(), e.mods.isShiftDown(), e.mods.isAltDown()};
}
} // namespace

//==================================================================================================
bool LoudnessVisualizationComponent::isThresholdEditingAllowed()
{
    if constexpr (!RyxProduct::limiterBuild)
        return false;
    // Milk mode and a file still loading veto editing before the visibility flag is looked at, so
    // switched-on thresholds do not override them.
    if (loudness == nullptr || loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE))
        return false;
    if (audioFile != nullptr && audioFile->getFileState() == AudioFileState::loading)
        return false;
    if (loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS))
        return true;
    // With the thresholds switched off, editing still needs a parameter context that is not
    // negative.
    return loudness->getParamContextFloat() >= 0;
}

float LoudnessVisualizationComponent::getThresholdHintAlpha() const
{
    if (loudness == nullptr)
        return 0.0f;
    const auto& hint = loudness->getThresholdHint();
    // The clock is read once, so the running test and the elapsed time describe the same instant.
    const double now = loudness->getTimeMs();
    return rangedrag::thresholdHintAlpha(loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS),
                                         hint.isRunningAt(now), now - hint.getStartMs());
}

// Shares the milk mode and loading vetoes with isThresholdEditingAllowed, but ignores the product
// flag and the parameter context and accepts a running hint instead.
bool LoudnessVisualizationComponent::thresholdsVisible() const
{
    if (loudness == nullptr || loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE))
        return false;
    if (audioFile != nullptr && audioFile->getFileState() == AudioFileState::loading)
        return false;
    return loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS) ||
           loudness->getThresholdHint().isRunningAt(loudness->getTimeMs());
}

void LoudnessVisualizationComponent::setTooltip(juce::String text, juce::Point<float> position,
                                                juce::Rectangle<float> area)
{
    text = text.trim();
    if (text.isEmpty() || !dragHandlerPointIsFinite(position))
    {
        // Has to come before the lock below: clearTooltip locks the same std::mutex, which is not
        // recursive, so calling it with the lock held would deadlock.
        clearTooltip();
        return;
    }
    const std::lock_guard<std::mutex> lock(m_valueLabelsMutex);
    m_tooltip = {text, position, area};
}

void LoudnessVisualizationComponent::clearTooltip()
{
    const std::lock_guard<std::mutex> lock(m_valueLabelsMutex);
    m_tooltip = {};
}

// Returns a copy made under the lock, so text, position and area belong to the same tooltip even
// if it is replaced right afterwards.
LoudnessVisualizationComponent::Tooltip LoudnessVisualizationComponent::getTooltip() const
{
    const std::lock_guard<std::mutex> lock(m_valueLabelsMutex);
    return m_tooltip;
}

//==================================================================================================
std::optional<std::pair<LoudnessVisualizationComponent::TextItem, int>>
LoudnessVisualizationComponent::RangeDragHandler::hitTestItems(juce::Point<float> point)
{
    if constexpr (!RyxProduct::limiterBuild)
        return std::nullopt;
    auto* engine = owner.loudness;
    // Editing can be allowed while nothing is drawn, so the opacity is tested too: at 0 there is
    // no visible band to grab, which includes the very first instant of the hint's fade-in.
    if (engine == nullptr || !owner.isThresholdEditingAllowed() ||
        engine->getBool(PLUGIN_PARAM_BOOL_MILK_MODE) || owner.getThresholdHintAlpha() <= 0.0f)
        return std::nullopt;
    // Orientation 0 is the one whose value axis runs up the area.
    const bool vertical = engine->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 0;
    // Threshold and ceiling bands are drag targets only for parameters the pages have a control
    // of (a plot without the pages takes them all).
    const auto* factory = owner.guiComponents;
    const auto editable = [factory](const TextItem& item)
    {
        const bool band =
            item.type == rangedrag::kindLimiterThreshold || item.type == rangedrag::kindLimiterCeiling;
        return !band || factory == nullptr || factory->getFloatControl(item.firstParam) != nullptr;
    };
    // Held for the whole scan; the hit is returned as a copy, so callers work on it without the
    // lock.
    const std::lock_guard<std::mutex> lock(m_hoverItemsMutex);
    // Searches from the last item to the first, so the later one wins where two overlap. An item
    // that is hit but not editable is passed over and does not end the search, leaving the one
    // beneath it within reach.
    for (auto it = m_hoverItems.rbegin(); it != m_hoverItems.rend(); ++it)
        if (const int mode = rangedrag::hitTestItem(*it, point, vertical);
            mode != rangedrag::dragNone && editable(*it))
            return std::make_pair(*it, mode);
    return std::nullopt;
}

void LoudnessVisualizationComponent::RangeDragHandler::showTooltip(const TextItem& item, float low,
                                                                   float high, juce::Point<float> position)
{
    if (!dragHandlerPointIsFinite(position) || owner.loudness == nullptr)
        return;
    // The pair may arrive in either order, while tooltipText and bandRect need x <= y.
    const float x = std::min(low, high), y = std::max(low, high);
    const bool vertical = owner.loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 0;
    const juce::String unit =
        LoudnessParams::getWindowTypeUnit(owner.loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
    owner.setTooltip(rangedrag::tooltipText(item, x, y, unit), position,
                     rangedrag::bandRect(item, x, y, vertical));
}

void LoudnessVisualizationComponent::RangeDragHandler::applyValues(const TextItem& item, float low,
                                                                   float high)
{
    if constexpr (!RyxProduct::limiterBuild)
        return;
    auto* engine = owner.loudness;
    auto* processor = owner.processor;
    if (engine == nullptr || processor == nullptr)
        return;
    const auto& hostParameters = processor->getHostParameters();
    // An index without a host float parameter yields no range, which makes planParamWrites leave
    // that write out. The lambda refers to hostParameters and is used only within this call.
    const auto rangeOf = [&hostParameters](int index) -> std::optional<juce::Range<float>>
    {
        if (const auto* parameter = hostParameters.getFloatParameter(index))
            return parameter->getNormalisableRange().getRange();
        return std::nullopt;
    };
    for (const auto& write : rangedrag::planParamWrites(item, low, high, rangeOf))
        engine->setFloat(write.index, write.value);
}

float LoudnessVisualizationComponent::RangeDragHandler::defaultValueOf(int index) const
{
    // The 0 is a mere placeholder for an item without a second parameter (index -1); defaultPair
    // rejects a negative index wherever the kind needs it.
    if (index < 0 || index > rangedrag::kLastWritableParam || owner.loudness == nullptr)
        return 0.0f;
    // getDefaultValue, called through the base class, is normalised to 0 to 1, so it is converted
    // back to the parameter's own units before it can serve as an axis value.
    if (owner.processor != nullptr)
        if (const auto* parameter = owner.processor->getHostParameters().getFloatParameter(index))
            return parameter->convertFrom0to1(
                static_cast<const juce::AudioProcessorParameter*>(parameter)->getDefaultValue());
    // Without a host parameter the current value stands in for the default.
    return owner.loudness->getFloat(index);
}

//==================================================================================================
void LoudnessVisualizationComponent::RangeDragHandler::mouseMove(const juce::MouseEvent& e)
{
    owner.storeMousePosition(e);
    // During a drag the tooltip and cursor belong to mouseDrag, so hovering must not reset them.
    if (state.active)
        return;
    // Reset first, so that a miss below leaves no tooltip or resize cursor behind from the
    // previous item.
    owner.clearTooltip();
    owner.setMouseCursor(juce::MouseCursor::NormalCursor);
    if constexpr (RyxProduct::limiterBuild)
    {
        // The event may come from another component, while the items are stored in the owner's
        // pixels.
        const auto position = e.getEventRelativeTo(&owner).position;
        const auto hit = hitTestItems(position);
        if (!hit)
            return;
        const auto& [item, dragMode] = *hit;
        showTooltip(item, item.valueLow, item.valueHigh, position);
        const bool vertical = owner.loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 0;
        owner.setMouseCursor(dragMode == rangedrag::dragWhole ? juce::MouseCursor::DraggingHandCursor
                             : vertical                       ? juce::MouseCursor::UpDownResizeCursor
                                                              : juce::MouseCursor::LeftRightResizeCursor);
    }
}

void LoudnessVisualizationComponent::RangeDragHandler::mouseExit(const juce::MouseEvent&)
{
    // A drag may carry the pointer outside the plot, so its position is kept until the button is
    // released.
    if (!state.active)
        owner.forgetMousePosition();
    owner.clearTooltip();
    owner.setMouseCursor(juce::MouseCursor::NormalCursor);
}

void LoudnessVisualizationComponent::RangeDragHandler::mouseDown(const juce::MouseEvent& e)
{
    owner.storeMousePosition(e);
    if constexpr (RyxProduct::limiterBuild)
    {
        if (!e.mods.isLeftButtonDown() || !owner.isThresholdEditingAllowed())
            return;
        const auto position = e.getEventRelativeTo(&owner).position;
        const auto hit = hitTestItems(position);
        if (!hit)
            return;
        const auto& [item, dragMode] = *hit;
        // computeDragValues divides by the area's length and by the axis span, so a drag starts
        // only when both are positive.
        if (item.area.getWidth() <= 0.0f || item.area.getHeight() <= 0.0f ||
            !rangedrag::isValidRange(item.axisLow, item.axisHigh))
            return;
        state = {};
        state.active = true;
        // Ctrl already held at the press counts as latched; otherwise the first mouseDrag would
        // take it for a new press and move the anchor.
        state.ctrlLatched = e.mods.isCtrlDown();
        // A copy, so the drag keeps the geometry and values of the press even when new items are
        // published meanwhile.
        state.item = item;
        state.item.hitArea = {};
        state.dragMode = dragMode;
        state.vertical = owner.loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 0;
        state.anchor = position;
        // Remembers where inside the item it was grabbed, so the item moves by the pointer's
        // travel and does not jump to the pointer.
        state.startValue = rangedrag::pixelToValue(item, position, state.vertical);
        state.startLow = item.valueLow;
        state.startHigh = item.valueHigh;
        showTooltip(item, item.valueLow, item.valueHigh, position);
        owner.setRangeDragging(true);
    }
}

void LoudnessVisualizationComponent::RangeDragHandler::mouseDrag(const juce::MouseEvent& e)
{
    owner.storeMousePosition(e);
    if (!state.active)
        return;
    const auto position = e.getEventRelativeTo(&owner).position;
    // Each pair is worked out from the values at the press, not from the previous pair, so
    // rounding and clamping do not add up over many events.
    const auto pair = rangedrag::computeDragValues(state, position, dragHandlerModifiers(e));
    if (!pair)
        return;
    if constexpr (RyxProduct::limiterBuild)
        applyValues(state.item, pair->first, pair->second);
    showTooltip(state.item, pair->first, pair->second, position);
}

void LoudnessVisualizationComponent::RangeDragHandler::mouseUp(const juce::MouseEvent& e)
{
    owner.storeMousePosition(e);
    // Runs for any released button, even if no drag was started, so the dragging flag cannot stay
    // set.
    owner.setRangeDragging(false);
    owner.clearTooltip();
    // Must precede mouseMove, which returns early while a drag is active and would then not
    // restore the hover tooltip and cursor.
    state = {};
    mouseMove(e);
}

void LoudnessVisualizationComponent::RangeDragHandler::mouseDoubleClick(const juce::MouseEvent& e)
{
    owner.storeMousePosition(e);
    if constexpr (RyxProduct::limiterBuild)
    {
        if (!e.mods.isLeftButtonDown() || !owner.isThresholdEditingAllowed())
            return;
        // Makes its own hit test and does not rely on the drag state. Which part of the item was
        // hit is irrelevant, as the defaults replace the whole pair.
        const auto hit = hitTestItems(e.getEventRelativeTo(&owner).position);
        if (!hit)
            return;
        const auto& item = hit->first;
        // Kinds without defaults give no pair and nothing is written; the others take the same
        // clamped path as a drag.
        if (const auto pair = rangedrag::defaultPair(item, defaultValueOf(item.firstParam),
                                                     defaultValueOf(item.secondParam)))
            applyValues(item, pair->first, pair->second);
    }
}
} // namespace ryx
