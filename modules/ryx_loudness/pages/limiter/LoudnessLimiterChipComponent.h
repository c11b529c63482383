#pragma once

// The stage-chip overlay of the limiter product: a transparent component over the whole
// visualization with a thin frame around the plot, a row of chips above the plot, one per
// loudness limiting stage, and a row of two chips below it ("Gain & Response" and
// "Compensation"). A chip click selects what the limiter inspector shows; the switch zone at
// the left of a stage chip turns that stage on or off.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace ryx
{
class LoudnessGuiTab;

/** Message thread. Parameters go through the owner's engine, colours through its look-and-feel
    manager; without them the chips read as off and paint in neutral colours. */
class LoudnessLimiterChipComponent : public juce::Component
{
public:
    /** Chips 0 to 5 are the loudness stages (`LoudnessAlgorithmType`), 6 "Gain & Response", 7
        "Compensation". */
    static constexpr int chipGainResponse = 6;
    static constexpr int chipCompensation = 7;
    static constexpr int chipCount = 8;
    /** The stage row's order of chips. */
    static constexpr int stageRowOrder[6] = {5, 1, 0, 2, 4, 3};
    /** Geometry, px: row height, the stage row's offset above the plot, the extra row's gap
        below it, the narrowest chip with a switch zone, the hit test's margin around the rows. */
    static constexpr float rowHeight = 22.0f;
    static constexpr float stageRowRaise = 27.0f;
    static constexpr float extraRowGap = 5.0f;
    static constexpr float switchZoneMinWidth = 40.0f;
    static constexpr float hitMargin = 2.0f;

    explicit LoudnessLimiterChipComponent(LoudnessGuiTab* owner = nullptr);
    /** Drops the selection callback first. */
    ~LoudnessLimiterChipComponent() override;

    /** Called with the new selection after a chip click changed it (-1: deselected). */
    std::function<void(int)> onChipSelected;

    /** Selects a chip: the value when it is below 8 (-1 for none), else -1; repaints when the
        selection changes. */
    void setSelectedChip(int chip);
    int getSelectedChip() const noexcept { return selectedChip; }

    /** The plot area R and the area without axis labels A, in this component's coordinates
        (the visualization's), lay out both rows and the frame; repaints what changed. Sets the
        overlay active. Returns A, or the fallback inset area when A is empty. */
    juce::Rectangle<float> layoutRows(juce::Rectangle<float> plotArea, juce::Rectangle<float> labelFreeArea);
    /** Clears the frame (the overlay is hidden by its owner). */
    void clearFrame();
    /** Repaints what the overlay draws: both chip rows and the frame's outline, not the plot
        inside the frame, which the overlay leaves transparent. */
    void repaintDrawnAreas();

    juce::Rectangle<float> getFrameBounds() const noexcept { return frameBounds; }
    juce::Rectangle<float> getStageRowBounds() const noexcept { return stageRowBounds; }
    juce::Rectangle<float> getExtraRowBounds() const noexcept { return extraRowBounds; }
    bool isActive() const noexcept { return active; }
    void setActive(bool isActive) noexcept { active = isActive; }

    /** One chip as painted. */
    struct Chip
    {
        int id = -1;
        juce::String label;
        bool selected = false;
        bool lit = false;
        bool enabled = true;
        bool stageChip = false;
    };
    /** The chips of a row as they would paint now: the stage row or the extra row. */
    std::vector<Chip> getChips(bool stageRow) const;

    /** What a point hits in a row of n chips: the index in the row and whether it is the
        switch zone. None outside the row, in the 1 px gaps between chips, or for no chips. */
    struct Hit
    {
        int index = -1;
        bool switchZone = false;
    };
    static std::optional<Hit> hitTestRow(juce::Rectangle<float> row, int n, juce::Point<float> p,
                                         bool allowSwitch);
    /** A chip's box in a row of n, and the switch zone of a box. */
    static juce::Rectangle<float> getChipBox(juce::Rectangle<float> row, int n, int index);
    static float getSwitchZoneWidth(juce::Rectangle<float> box);

    // juce::Component
    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    /** Whether chip `id` is lit: its stage's enable parameter, never for Gain & Response,
        while learning or with a stored compensation for Compensation. */
    bool isLit(int id) const;
    void paintRow(juce::Graphics& g, juce::Rectangle<float> row, const std::vector<Chip>& chips) const;

    LoudnessGuiTab* owner = nullptr;
    juce::Rectangle<float> frameBounds;
    juce::Rectangle<float> stageRowBounds;
    juce::Rectangle<float> extraRowBounds;
    int selectedChip = -1;
    bool active = true;
};
} // namespace ryx
