// The plot area of the pages with a visualization: header buttons, the range or Kaiser row
// above the plot, the calibration row at its bottom and the peak meter strip at its right.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/contour/LoudnessContour.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTabItems.h>

#include <algorithm>

namespace ryx
{
namespace gui_tab_plot
{
using namespace gui_tab_items;

/** Insets of the plot inside the "Visualization" group, px. */
constexpr float kPlotInsetLeft = 12.0f;
constexpr float kPlotInsetTop = 25.0f;
constexpr float kPlotInsetRight = 12.0f;
constexpr float kPlotInsetBottom = 5.0f;
/** The control row above the plot: height taken, and how far it sits above the plot. */
constexpr float kControlRowHeight = 26.0f;
constexpr float kControlRowRaise = 6.0f;
constexpr float kRangeSliderWidth = 100.0f;
constexpr float kKaiserLabelWidth = 80.0f;
/** The peak meter strip and its overhang above and below the plot, px. */
constexpr float kPeakMeterWidth = 20.0f;
constexpr float kPeakMeterRaise = 2.0f;
constexpr float kPeakMeterExtra = 3.0f;
/** Gap between the calibration row and the plot's lower edge, px. */
constexpr float kCalibrationRowLift = 8.0f;
constexpr float kCalibrationButtonWidth = 150.0f;
constexpr float kCalibrationLead = 8.0f;
constexpr float kCalibrationGap = 4.0f;
/** Limiter main page: the chip row above and the inspector row below the plot, px. */
constexpr float kLimiterChipRowHeight = 27.0f;
// Value of the FFT window type parameter that brings up the beta slider. It must stay in step with
// that parameter's choices.
constexpr int kKaiserWindow = 4;

bool isDeltaRaster(int rasterType) noexcept
{
    // layoutPlotControls uses this twice: to decide whether the row is needed and to choose
    // between the relative and the absolute range sliders.
    return rasterType == 2 || rasterType == 4 || rasterType == 6;
}
} // namespace gui_tab_plot

// Lays out everything around the plot and returns the area left for the plot itself. The order
// matters: the control row takes its height first, then the meter its width, and the calibration
// column is laid out last in what remains.
juce::Rectangle<float> LoudnessGuiTab::setupVizRect()
{
    using namespace gui_tab_plot;
    auto area = getGroup("Visualization").getBounds().toFloat();
    setupVisualizerButtons();
    // The size is clamped at zero, so a group smaller than its insets gives an empty plot and no
    // negative size. A group of 600 x 400 at (0, 0) leaves 576 x 370 at (12, 25).
    area = {area.getX() + kPlotInsetLeft, area.getY() + kPlotInsetTop,
            std::max(area.getWidth() - kPlotInsetLeft - kPlotInsetRight, 0.0f),
            std::max(area.getHeight() - kPlotInsetTop - kPlotInsetBottom, 0.0f)};
    // Trims the top of area when a control row is shown, so it has to run before the meter and the
    // column read area.
    layoutPlotControls(area);

    auto& column = flexBoxCache.getFlexBox(juce::FlexBox::Direction::column);
    column.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    // The growing item takes the free height and so pushes the calibration row to the bottom of
    // the column.
    column.items.add(juce::FlexItem().withFlex(1.0f));
    // The item refers to the row and does not copy it, so the cached box must stay alive until
    // column.performLayout below.
    column.items.add(juce::FlexItem(getRowCalibration()).withHeight(kItemHeight));

    auto* plot = getPlotArea();
    if (loudness != nullptr && loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_PEAK_METER))
    {
        // The strip is cut from the right edge: a width of 576 leaves 556 for the plot and 20 for
        // the meter. An area narrower than 20 goes to the strip entirely.
        const float d = std::min(area.getWidth(), kPeakMeterWidth);
        const float oldWidth = area.getWidth();
        area.setWidth(oldWidth - d);
        auto* meter = plot != nullptr ? plot->getPeakMeter() : nullptr;
        if (meter != nullptr)
            meter->setVisible(true);
        // The strip starts 2 px above the plot and is 3 px taller, so it also reaches 1 px below
        // it. For a plot from y = 25 to 395 it runs from 23 to 396.
        flexBoxCache.getFlexBoxWith(meter).performLayout(
            juce::Rectangle<float>(area.getX() + oldWidth - d, area.getY() - kPeakMeterRaise, d,
                                   area.getHeight() + kPeakMeterExtra));
    }

    // A separate copy, because the calibration row has to keep clear of the axis labels while the
    // plot gets the whole area, labels included.
    auto columnArea = area;
    if constexpr (RyxProduct::limiterBuild)
    {
        const bool analyzeAll = loudness != nullptr && loudness->getBool(PLUGIN_PARAM_BOOL_ANALYZE_ALL);
        setIconText(getIconButton("analyzeAll", "<layers_clear>", ""),
                    analyzeAll ? "<layers>" : "<layers_clear>");
        // The meter is already placed at this point, so it keeps the full height beside the chip
        // and inspector rows.
        if (getCurrentPageId() == pageMainLimiter)
        {
            // Room for the stage chips above and the inspector below the plot.
            const float top = std::min(area.getHeight(), kLimiterChipRowHeight);
            area = area.withTrimmedTop(top);
            // Measured on what the top row left over, so the two cuts never exceed the height: 40
            // px gives 27 to the top, 13 to the bottom and 0 to the plot.
            const float bottom = std::min(area.getHeight(), kLimiterChipRowHeight);
            area = area.withTrimmedBottom(bottom);
            columnArea = area;
        }
        if (plot != nullptr && loudness != nullptr && loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS))
        {
            // Orientation 0 gives up width for the vertical axis labels, orientation 1 gives up
            // height for the horizontal ones. Other values leave the column as it is.
            const int orientation = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION);
            if (orientation == 0)
                columnArea.setWidth(
                    std::max(columnArea.getWidth() - plot->getVerticalAxisLabelWidth(), 0.0f));
            else if (orientation == 1)
                columnArea.setHeight(
                    std::max(columnArea.getHeight() - plot->getHorizontalAxisLabelHeight(), 0.0f));
        }
    }
    else if (plot != nullptr)
        columnArea = plot->getAreaWithoutAxisLabels(columnArea);
    columnArea.setHeight(std::max(columnArea.getHeight() - kCalibrationRowLift, 0.0f));
    column.performLayout(columnArea);

    if (plot != nullptr)
        plot->setVisualizationArea(area);
    return area;
}

// Adds the row above the plot when the range is set by hand or a Kaiser window is chosen, and
// shortens area by its height. When neither applies, area stays untouched and the plot uses the
// full height.
void LoudnessGuiTab::layoutPlotControls(juce::Rectangle<float>& area)
{
    using namespace gui_tab_plot;
    if (loudness == nullptr)
        return;
    const bool manual = loudness->isManualRange();
    const int rasterType = loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE);
    // At most one of the two flags is set, as delta belongs to the limiter and kaiser to the other
    // products. Manual range and kaiser can hold together; the beta slider then follows the range
    // sliders in the same row.
    bool delta = false;
    bool kaiser = false;
    if constexpr (RyxProduct::limiterBuild)
        delta = isDeltaRaster(rasterType) && !loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_AUTO);
    else
        kaiser = loudness->getInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE) == kKaiserWindow;
    if (!manual && !delta && !kaiser)
        return;

    const float d = std::min(area.getHeight(), kControlRowHeight);
    // Kept because trimming moves the top of area. With y = 25 and height 370 the plot moves to y
    // = 51, while the row runs from 19 to 45 and leaves a gap of 6 px.
    const float oldY = area.getY();
    area = area.withTrimmedTop(d);
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);

    if (manual || delta)
    {
        const int type = loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
        const char* unit = unitDB;
        int minSlot = PLUGIN_PARAM_FLOAT_LOUDNESS_MIN;
        int maxSlot = PLUGIN_PARAM_FLOAT_LOUDNESS_MAX;
        if constexpr (RyxProduct::limiterBuild)
        {
            // A delta display shows the relative range, the others the absolute one.
            const bool deltaRange = isDeltaRaster(rasterType);
            unit = deltaRange ? LoudnessParams::getWindowTypeRelativeUnit(type)
                              : LoudnessParams::getWindowTypeUnit(type);
            // This goes by the raster type alone, so a manual range on a delta raster also gets
            // the delta sliders.
            if (deltaRange)
            {
                minSlot = PLUGIN_PARAM_FLOAT_DELTA_MIN;
                maxSlot = PLUGIN_PARAM_FLOAT_DELTA_MAX;
            }
        }
        auto* minSlider = getFloatControlOf(minSlot);
        auto* maxSlider = getFloatControlOf(maxSlot);
        for (auto* slider : {minSlider, maxSlider})
            if (slider != nullptr)
                slider->setTextValueSuffix(unit);
        row.items.add(itemOf(minSlider, kRangeSliderWidth).withMargin(marginRangeMinimum));
        // The flag tells the range slider which pair it spans. It is derived from minSlot so that
        // it can't disagree with the two sliders beside it.
        row.items.add(growingItemOf(getPlotRangeSlider(minSlot == PLUGIN_PARAM_FLOAT_DELTA_MIN))
                          .withMargin(marginRange));
        row.items.add(itemOf(maxSlider, kRangeSliderWidth).withMargin(marginRangeMaximum));
    }
    if (kaiser)
    {
        // The text holds UTF-8 bytes outside ASCII, which juce::String does not accept from a
        // plain literal, hence fromUTF8.
        auto& label = getLabel(juce::String::fromUTF8("Kaiser \xce\xb2"));
        label.setJustificationType(juce::Justification::centred);
        label.setVisible(true);
        row.items.add(itemOf(&label, kKaiserLabelWidth).withMargin(marginStandard));
        row.items.add(
            growingItemOf(getFloatControlOf(PLUGIN_PARAM_FLOAT_KAISER_BETA)).withMargin(marginStandard));
    }
    row.performLayout(juce::Rectangle<float>(area.getX(), oldY - kControlRowRaise, area.getWidth(), d));
}

// Returns an empty row in the limiter, without an engine, or when the contour does not depend on
// the level. setupVizRect adds the row in each case, so callers need no special handling.
juce::FlexBox& LoudnessGuiTab::getRowCalibration()
{
    using namespace gui_tab_plot;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    if constexpr (RyxProduct::limiterBuild)
        return row;
    if (loudness == nullptr)
        return row;
    // The mini mode product skips the contour check and offers calibration for every contour type.
    if constexpr (!RyxProduct::miniMode)
    {
        const int contourType = loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE);
        if (!isLevelDependentContour(contourType))
            return row;
    }
    row.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    const bool playing = loudness->getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL);
    const int signal = loudness->getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);

    auto& button = getTextButton("Calibrate SPL ...", "");
    button.setButtonText(playing ? "Stop calibration" : "Calibrate SPL ...");
    button.setTooltip(playing ? "Stop calibration" : "Calibrate SPL");
    // The click reads the state again and does not use the value of playing from the layout, which
    // may be out of date by then.
    button.onClick = [this]
    {
        if (loudness != nullptr)
            loudness->setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL,
                              !loudness->getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL), false);
    };
    button.setVisible(true);
    button.getProperties().set("highlight", true);
    auto* signalBox = getIntControlOf(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);
    if (signalBox != nullptr)
        signalBox->getProperties().set("highlight", true);

    row.items.add(gap(kCalibrationLead));
    row.items.add(itemOf(&button, kCalibrationButtonWidth).withMargin(marginSlider));
    // The signal choice appears just while the calibration plays. Otherwise a growing gap fills
    // the row and keeps the button at the left.
    if (playing && signalBox != nullptr)
    {
        row.items.add(gap(kCalibrationGap));
        row.items.add(getComboBoxItem(*signalBox).withHeight(kItemHeight).withMargin(marginSlider));
        // These two signals get an offset slider. getRowReferenceSpl hides the reference level
        // under the same test, so both conditions have to change together.
        if (signal == 3 || signal == 4)
        {
            auto& label = getLabel("Calibration offset");
            label.setVisible(true);
            row.items.add(gap(kCalibrationGap));
            row.items.add(getLabelItem(label).withHeight(kItemHeight).withMargin(marginStandard));
            if (auto* offset = getFloatControlOf(PLUGIN_PARAM_FLOAT_CALIBRATION_OFFSET))
                offset->setTextValueSuffix(unitDB);
            row.items.add(growingItemOf(getFloatControlOf(PLUGIN_PARAM_FLOAT_CALIBRATION_OFFSET))
                              .withMargin(marginSlider));
        }
        else
            row.items.add(growingGap());
    }
    else
        row.items.add(growingGap());
    return row;
}
} // namespace ryx
