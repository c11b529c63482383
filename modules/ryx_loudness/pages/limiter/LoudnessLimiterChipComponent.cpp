/*
 * Paints two rows of chips and a frame around a plot, and turns a click on a chip into either a
 * new selection or a flipped engine parameter. layoutRows stores the row and frame bounds that
 * painting and hit testing read later, so no chip is drawn or clickable until it has run with a
 * non-empty plot area. Chip states are not cached: each paint asks the engine again through
 * getChips and isLit, so a parameter changed elsewhere shows at the next repaint. Painting and
 * clicking share getChipBox and getSwitchZoneWidth, which keeps what is drawn and what reacts in
 * step.
 */
#include <ryx_loudness/pages/limiter/LoudnessLimiterChipComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace limiter_chips
{
constexpr float kFrameCorner = 8.0f;
// 0x42 is 66 of 255, so the frame line is drawn at about 26 % opacity.
constexpr juce::uint8 kFrameAlpha = 0x42;
constexpr float kChipCorner = 6.0f;
constexpr float kLabelHeight = 12.0f;
constexpr float kDisabledOpacity = 0.38f;
constexpr float kUnlitDimming = 0.68f;
constexpr float kFallbackInset = 8.0f;
// Insets both the rows and the frame, so their left and right edges line up.
constexpr float kRowInset = 4.0f;

juce::Colour roleColour(const LoudnessGuiTab* owner, int role)
{
    if (owner != nullptr && owner->lookAndFeelManager != nullptr)
        return owner->lookAndFeelManager->getColour(role);
    // Without a manager, every role except the output role falls back to the same dark grey.
    return role == LoudnessLookAndFeelManager::ROLE_OUTPUT ? juce::Colours::orange : juce::Colours::darkgrey;
}
} // namespace limiter_chips

LoudnessLimiterChipComponent::LoudnessLimiterChipComponent(LoudnessGuiTab* ownerTab)
    : owner(ownerTab)
{
    setName("LoudnessLimiterChipComponent");
    setInterceptsMouseClicks(true, false);
    setWantsKeyboardFocus(false);
}

LoudnessLimiterChipComponent::~LoudnessLimiterChipComponent()
{
    onChipSelected = nullptr;
}

void LoudnessLimiterChipComponent::setSelectedChip(int chip)
{
    // Normalising before the comparison makes a value such as 8 a no-op when nothing is selected.
    // This setter does not call onChipSelected; only a click does.
    if (chip < 0 || chip >= chipCount)
        chip = -1;
    if (chip == selectedChip)
        return;
    selectedChip = chip;
    repaint();
}

juce::Rectangle<float> LoudnessLimiterChipComponent::layoutRows(juce::Rectangle<float> plotArea,
                                                                juce::Rectangle<float> labelFreeArea)
{
    using namespace limiter_chips;
    auto a = labelFreeArea;
    // A component 600 px wide gives a fallback area from x = 8 with width 584; one narrower than
    // 16 px gives width 0, which leaves both rows empty.
    if (a.isEmpty())
        a = {kFallbackInset, kFallbackInset,
             std::max(static_cast<float>(getWidth()) - 2.0f * kFallbackInset, 0.0f),
             std::max(static_cast<float>(getHeight()) - 2.0f * kFallbackInset, 0.0f)};
    juce::Rectangle<float> stageRow, extraRow;
    // With an empty plot area both rows stay empty and drop out of painting and clicking, while
    // the frame below is still worked out from the label-free area.
    if (!a.isEmpty() && !plotArea.isEmpty())
    {
        const float width = std::max(a.getWidth() - 2.0f * kRowInset, 0.0f);
        // The row is 22 px high and starts 27 px above the plot, so it ends 5 px above it,
        // matching the 5 px gap of the extra row below.
        stageRow = {a.getX() + kRowInset, plotArea.getY() - stageRowRaise, width, rowHeight};
        extraRow = {a.getX() + kRowInset, plotArea.getBottom() + extraRowGap, width, rowHeight};
    }
    active = true;
    if (stageRow != stageRowBounds || extraRow != extraRowBounds)
    {
        stageRowBounds = stageRow;
        extraRowBounds = extraRow;
        repaint();
    }
    const juce::Rectangle<float> frame{a.getX() + kRowInset, a.getY() + kRowInset,
                                       std::max(a.getWidth() - 2.0f * kRowInset, 0.0f),
                                       std::max(a.getHeight() - 2.0f * kRowInset, 0.0f)};
    // clearFrame empties the stored bounds, so the next layout with a non-empty frame finds a
    // difference here and repaints.
    if (frame != frameBounds)
    {
        frameBounds = frame;
        repaint();
    }
    return a;
}

// Only the frame goes: the rows and the active flag keep their values, so the chips still paint
// and take clicks until setActive(false).
void LoudnessLimiterChipComponent::clearFrame()
{
    if (!frameBounds.isEmpty())
        repaint();
    frameBounds = {};
}

void LoudnessLimiterChipComponent::repaintDrawnAreas()
{
    // Rows with their chip shadows and outlines; the frame as four strips that hold its
    // rounded corners.
    const auto repaintArea = [this](juce::Rectangle<float> area)
    {
        if (!area.isEmpty())
            repaint(area.expanded(2.0f).getSmallestIntegerContainer());
    };
    repaintArea(stageRowBounds);
    repaintArea(extraRowBounds);
    if (frameBounds.isEmpty())
        return;
    // The 1 px stroke is centred on the bounds and reaches half a pixel outside them, hence the
    // expansion.
    auto frame = frameBounds.expanded(1.0f);
    const float edge = limiter_chips::kFrameCorner + 1.0f;
    // Each call cuts its strip off the remaining rectangle, so the side strips cover only the
    // height left between top and bottom. A 300 x 200 frame expands to 302 x 202 and gives two
    // strips of 302 x 9 and two of 9 x 184.
    repaintArea(frame.removeFromTop(edge));
    repaintArea(frame.removeFromBottom(edge));
    repaintArea(frame.removeFromLeft(edge));
    repaintArea(frame.removeFromRight(edge));
}

bool LoudnessLimiterChipComponent::isLit(int id) const
{
    const Loudness* engine = owner != nullptr ? owner->loudness : nullptr;
    if (engine == nullptr)
        return false;
    if (id >= 0 && id < 6)
        return engine->getBool(LoudnessParams::getEnableParam(id));
    if (id == chipCompensation)
        return engine->getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN) ||
               !LoudnessParams::equalUI(engine->getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB),
                                        0.0f);
    return false;
}

std::vector<LoudnessLimiterChipComponent::Chip> LoudnessLimiterChipComponent::getChips(bool stageRow) const
{
    std::vector<Chip> chips;
    const auto add = [&](int id, const juce::String& label, bool stage) {
        chips.push_back({id, label, id == selectedChip, isLit(id), true, stage});
    };
    if (stageRow)
        for (const int id : stageRowOrder)
            add(id, LoudnessParams::getWindowTypeText(id == 5 ? LOUDNESS_WINDOW_INTEGRATED : id), true);
    else
    {
        // mouseDown maps index 0 and 1 of this row to the same two ids, so a change of order or
        // number here must be made there too.
        add(chipGainResponse, "Gain & Response", false);
        add(chipCompensation, "Compensation", false);
    }
    return chips;
}

juce::Rectangle<float> LoudnessLimiterChipComponent::getChipBox(juce::Rectangle<float> row, int n, int index)
{
    // Needs n above zero; both callers check that first. A row 592 px wide with six chips has
    // cells of 98.67 px and boxes of 96.67 px, since each box gives up 1 px on every side.
    const float c = row.getWidth() / static_cast<float>(n);
    return {row.getX() + static_cast<float>(index) * c + 1.0f, row.getY() + 1.0f, std::max(c - 2.0f, 0.0f),
            std::max(row.getHeight() - 2.0f, 0.0f)};
}

float LoudnessLimiterChipComponent::getSwitchZoneWidth(juce::Rectangle<float> box)
{
    // For a box 20 px high the cap is 18.4 px: a 96.67 px box gets 18.4, while a 40 px box gets 38
    // % of its width, 15.2.
    return std::min(std::max(0.0f, std::min(0.38f * box.getWidth(), 30.0f)),
                    std::max(18.0f, 0.92f * box.getHeight()));
}

std::optional<LoudnessLimiterChipComponent::Hit>
LoudnessLimiterChipComponent::hitTestRow(juce::Rectangle<float> row, int n, juce::Point<float> p,
                                         bool allowSwitch)
{
    if (n <= 0 || row.getWidth() / static_cast<float>(n) <= 0.0f || !row.contains(p))
        return std::nullopt;
    const float c = row.getWidth() / static_cast<float>(n);
    // With a row at x = 44, 592 px wide and six chips, x = 250 gives 206 / 98.67 = 2.09, so index
    // 2. That box starts at 242.33 and its switch zone ends at 260.73, so the point is on the
    // switch. The clamp keeps rounding at the right edge from yielding n.
    const int index = std::clamp(static_cast<int>(std::floor((p.x - row.getX()) / c)), 0, n - 1);
    const auto box = getChipBox(row, n, index);
    if (box.isEmpty() || !box.contains(p))
        return std::nullopt;
    Hit hit{index, false};
    // The same width limit decides in paintRow whether a switch is drawn, so a chip too narrow to
    // show one can only be selected.
    if (allowSwitch && box.getWidth() >= switchZoneMinWidth)
        hit.switchZone = box.withWidth(getSwitchZoneWidth(box)).contains(p);
    return hit;
}

//==================================================================================================
void LoudnessLimiterChipComponent::paint(juce::Graphics& g)
{
    using namespace limiter_chips;
    if (getWidth() <= 0 || getHeight() <= 0 || !active)
        return;
    const auto highlight = roleColour(owner, LoudnessLookAndFeelManager::ROLE_OUTPUT);
    if (!frameBounds.isEmpty())
    {
        g.setColour(highlight.withAlpha(kFrameAlpha));
        g.drawRoundedRectangle(frameBounds, kFrameCorner, 1.0f);
    }
    paintRow(g, stageRowBounds, getChips(true));
    paintRow(g, extraRowBounds, getChips(false));
}

void LoudnessLimiterChipComponent::paintRow(juce::Graphics& g, juce::Rectangle<float> row,
                                            const std::vector<Chip>& chips) const
{
    using namespace limiter_chips;
    if (row.isEmpty() || chips.empty())
        return;
    const auto base = roleColour(owner, LoudnessLookAndFeelManager::ROLE_NORMAL);
    const auto highlight = roleColour(owner, LoudnessLookAndFeelManager::ROLE_OUTPUT);
    const auto textColour = base.contrasting(1.0f);
    const juce::Font font = owner != nullptr && owner->lookAndFeelManager != nullptr
                                ? owner->lookAndFeelManager->createFont(kLabelHeight)
                                : juce::Font(kLabelHeight);
    const int n = static_cast<int>(chips.size());
    for (int i = 0; i < n; ++i)
    {
        const Chip& chip = chips[static_cast<size_t>(i)];
        const auto box = getChipBox(row, n, i);
        // Cells of 2 px or less leave no box after the inset.
        if (box.isEmpty())
            continue;
        // A chip draws inside its box and the shadow a pixel below it. The overlay spans the
        // whole plot, so without this clip every fill would scan a table the plot's height.
        const juce::Graphics::ScopedSaveState clipToChip(g);
        g.reduceClipRegion(box.expanded(2.0f).getSmallestIntegerContainer());
        const float a = chip.enabled ? 1.0f : kDisabledOpacity;
        // Only unlit stage chips are dimmed, selected or not; the two extra chips keep full
        // strength because they have no switch state to show.
        const float d = chip.lit || !chip.stageChip ? 1.0f : kUnlitDimming;
        const bool hasSwitch = chip.stageChip && box.getWidth() >= switchZoneMinWidth;

        auto fill = base.interpolatedWith(textColour, chip.lit ? 0.15f : 0.1f);
        // The tints exclude each other and selection wins: a chip both selected and lit gets the
        // 18 % highlight, not both.
        if (chip.selected)
            fill = fill.interpolatedWith(highlight, 0.18f);
        else if (chip.lit)
            fill = fill.interpolatedWith(highlight, 0.08f);
        else if (chip.stageChip)
            fill = fill.interpolatedWith(juce::Colours::black, 0.08f);

        // Layers go from back to front: shadow, body, sheen, outline, selection ring, switch,
        // label. Moving one changes what it covers.
        g.setColour(juce::Colours::black.withAlpha(a * 0.18f));
        g.fillRoundedRectangle(box.translated(0.0f, 1.0f), kChipCorner);

        const float bodyAlpha = d * a * 0.98f;
        g.setGradientFill(juce::ColourGradient(
            fill.interpolatedWith(textColour, 0.05f).withAlpha(bodyAlpha), box.getX(), box.getY(),
            fill.interpolatedWith(juce::Colours::black, 0.07f).withAlpha(bodyAlpha), box.getX(),
            box.getBottom(), false));
        g.fillRoundedRectangle(box, kChipCorner);

        g.setColour(textColour.withAlpha(a * (chip.lit ? 0.12f : 0.06f)));
        g.fillRoundedRectangle(box, kChipCorner);

        // For an opaque base, contrasting returns an opaque colour, so the factor sets how far the
        // outline stands out from the base, not how transparent it is.
        g.setColour(base.contrasting((chip.selected || chip.lit ? 0.34f : 0.22f) * a));
        g.drawRoundedRectangle(box, kChipCorner, 1.0f);

        if (chip.selected)
        {
            g.setColour(highlight.withAlpha(a * 0.62f));
            // Half of the 1.2 px stroke is 0.6, so the inset puts the ring's outer edge on the box
            // edge, and the smaller corner radius keeps the curves parallel.
            g.drawRoundedRectangle(box.reduced(0.6f), kChipCorner - 0.6f, 1.2f);
        }

        auto labelArea = box;
        if (hasSwitch)
        {
            const float s = getSwitchZoneWidth(box);
            const auto zone = box.withWidth(s);
            g.setColour(chip.lit ? highlight.interpolatedWith(fill, 0.22f).withAlpha(a * 0.3f)
                                 : base.interpolatedWith(textColour, 0.1f).withAlpha(a * 0.12f));
            g.fillRoundedRectangle(zone.reduced(2.0f), 4.0f);
            // Rounded to a whole pixel so that the 1 px separator is not smeared over two columns.
            const float separator = std::round(zone.getRight());
            g.setColour(base.contrasting((chip.lit ? 0.34f : 0.18f) * a));
            g.fillRect(juce::Rectangle<float>(separator, box.getY() + 4.0f, 1.0f,
                                              std::max(box.getHeight() - 8.0f, 0.0f)));
            // A 20 px box gives a mark of 8.4 px, within the limits of 6 and 9.
            const float z = std::max(6.0f, std::min(0.42f * box.getHeight(), 9.0f));
            const auto circle = juce::Rectangle<float>(z, z).withCentre(zone.getCentre());
            if (chip.lit)
            {
                g.setColour(highlight.interpolatedWith(juce::Colours::white, chip.selected ? 0.32f : 0.18f)
                                .withAlpha(a * 0.88f));
                g.fillEllipse(circle);
                g.setColour(base.contrasting(0.7f * a));
                g.drawLine(circle.getCentreX(), circle.getY() - 2.0f, circle.getCentreX(),
                           circle.getCentreY(), 1.1f);
            }
            else
            {
                g.setColour(fill.contrasting(0.34f).withAlpha(a * 0.42f));
                g.drawEllipse(circle, 1.2f);
            }
            // Starts 1 px right of the zone and ends 1 px inside the box, so the centred text
            // never runs under the switch; 96.67 px leaves 76.27.
            labelArea = {zone.getRight() + 1.0f, box.getY(), std::max(box.getWidth() - s - 2.0f, 0.0f),
                         box.getHeight()};
        }
        g.setColour(fill.contrasting((chip.selected || chip.lit ? 0.9f : 0.66f) * a * d));
        g.setFont(font);
        g.drawText(chip.label, labelArea.toNearestInt(), juce::Justification::centred, true);
    }
}

//==================================================================================================
bool LoudnessLimiterChipComponent::hitTest(int x, int y)
{
    if (getWidth() <= 0 || getHeight() <= 0 || !active)
        return false;
    const juce::Point<float> p{static_cast<float>(x), static_cast<float>(y)};
    // Returning false lets the mouse reach the component behind, which keeps the plot usable under
    // the overlay. Points in the margin are taken here, but mouseDown finds no chip there and
    // ignores them.
    return stageRowBounds.expanded(hitMargin).contains(p) || extraRowBounds.expanded(hitMargin).contains(p);
}

void LoudnessLimiterChipComponent::mouseDown(const juce::MouseEvent& event)
{
    if (!active || event.mods.isRightButtonDown())
        return;
    const auto p = event.position;
    int chip = -1;
    bool switchZone = false;
    // The counts 6 and 2 must equal the number of chips getChips returns for each row, or clicks
    // would land on other chips than those painted.
    if (const auto hit = hitTestRow(stageRowBounds, 6, p, true))
    {
        chip = stageRowOrder[hit->index];
        switchZone = hit->switchZone;
    }
    else if (const auto extra = hitTestRow(extraRowBounds, 2, p, false))
        chip = extra->index == 0 ? chipGainResponse : chipCompensation;
    if (chip < 0)
        return;

    // A click on the switch leaves the selection alone and does not call onChipSelected. With no
    // engine it changes nothing, but is still not treated as a selection.
    if (switchZone && chip < 6)
    {
        if (Loudness* engine = owner != nullptr ? owner->loudness : nullptr)
        {
            const int parameter = LoudnessParams::getEnableParam(chip);
            engine->setBool(parameter, !engine->getBool(parameter));
            // Announced after the new value is stored, so whoever reacts can read it.
            engine->notifyStateChanged();
        }
        repaint();
        return;
    }
    // Clicking the selected chip again clears the selection.
    const int selection = chip == selectedChip ? -1 : chip;
    if (selection != selectedChip)
    {
        // Stored before the callback, so getSelectedChip already returns the new value inside it.
        // The callback must not delete this component, as repaint still runs afterwards.
        selectedChip = selection;
        if (onChipSelected)
            onChipSelected(selection);
    }
    repaint();
}
} // namespace ryx
