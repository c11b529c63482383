// The texture rows of the Theme page and the tempo, dither, scale, block-size, look-ahead
// budget, delay-compensation and Apply/Discard rows of the Settings page.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginTextUtilities.h>
#include <ryx_loudness/pages/LoudnessDialogProvider.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiTabItems.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <mutex>

namespace ryx
{
namespace gui_tab_settings_rows
{
using namespace gui_tab_items;

/** Widths of the rows' fixed items, px. */
constexpr float kTextureButtonWidth = 160.0f;
constexpr float kOptionWidth = 250.0f;
constexpr float kSettingsButtonWidth = 160.0f;
// Fixed gap that follows the growing one, so at least 160 px stay free to the left of the
// delay-compensation toggle.
constexpr float kDelayCompensationLead = 160.0f;

/** Texts, registry keys and settings of one texture kind. */
struct TextureRow
{
    const char* label;
    const char* browseKey;
    const char* browseTooltip;
    const char* closeKey;
    const char* closeTooltip;
    const char* fileLabelKey;
    // Pointers to members let one table and one row function serve all four kinds:
    // options.*texts.file reads or writes whichever field the row names.
    juce::String PluginGlobalOptions::*file;
    // Decides the button of the row: Close while it is true, Browse while it is false.
    bool PluginGlobalOptions::*external;
};

// Indexed by the numeric value of TextureKind through textureRowOf, so the order here must follow
// the enum. Swapping two rows would make one kind's buttons edit another kind's file.
const TextureRow kTextureRows[] = {
    {"Panel texture", "browsePanelFilename", "Browse for panel texture file, saved with user scope",
     "closePanelTexture", "Close panel texture file, saved with user scope", "panelTexture",
     &PluginGlobalOptions::panelFilename, &PluginGlobalOptions::panelExternal},
    {"Meter texture", "browseMeterFilename", "Browse for meter texture file, saved with user scope",
     "closeMeterTexture", "Close meter texture file, saved with user scope", "meterTexture",
     &PluginGlobalOptions::meterFilename, &PluginGlobalOptions::meterExternal},
    {"Slider texture", "browseSliderFilename", "Browse for slider texture file, saved with user scope",
     "closeSliderTexture", "Close slider texture file, saved with user scope", "sliderTexture",
     &PluginGlobalOptions::sliderFilename, &PluginGlobalOptions::sliderExternal},
    {"Background texture", "browseBackgroundFilename",
     "Browse for background texture file, saved with user scope", "closeBackgroundTexture",
     "Close background texture file, saved with user scope", "backgroundTexture",
     &PluginGlobalOptions::backgroundFilename, &PluginGlobalOptions::backgroundExternal},
};

// Clamps the kind to 0..3 before indexing, so a value of 7 yields the last row and -1 the first
// instead of reading outside the table. The upper limit is written by hand and has to grow along
// with the table.
const TextureRow& textureRowOf(LoudnessGuiTab::TextureKind kind) noexcept
{
    return kTextureRows[juce::jlimit(0, 3, static_cast<int>(kind))];
}

/** Shows a sample count whole, without decimals or a unit (512.9 is "512"). */
juce::String samplesText(double value)
{
    return juce::String(static_cast<juce::int64>(value));
}
} // namespace gui_tab_settings_rows

//==================================================================================================
// Textures

juce::FlexBox& LoudnessGuiTab::getRowTextures(TextureKind kind)
{
    using namespace gui_tab_settings_rows;
    const auto& texts = textureRowOf(kind);
    // Held until the method returns, because the file name and the external flag are read through
    // the options reference further down. std::mutex is not recursive, so nothing called from here
    // on may lock the global options again.
    const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    const auto& options = PluginGlobalOptions::get();

    auto& browse = getTextButton(texts.browseKey, "");
    browse.setTooltip(texts.browseTooltip);
    browse.setButtonText("Browse ...");
    // The kind is captured by value because the click comes long after this call has returned and
    // its lock is released. Assigning onClick replaces the former handler, so building the row
    // again does not stack callbacks.
    browse.onClick = [this, kind] { browseTexture(kind); };
    auto& close = getTextButton(texts.closeKey, "");
    close.setTooltip(texts.closeTooltip);
    close.setButtonText("Close");
    close.onClick = [this, kind] { closeTexture(kind); };

    auto& fileName = getLabel(texts.fileLabelKey, "");
    // Only the name part is shown, although browseTexture stores the full path. The text is set
    // without notification, so filling the label does not look like an edit to its listeners.
    fileName.setText(getFileNameFromPath(options.*texts.file), juce::dontSendNotification);
    fileName.setVisible(true);

    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem(texts.label, kLabelWidth));
    row.items.add(growingItemOf(&fileName).withMargin(marginStandard));
    // Just one of the two prepared buttons enters the row. The member selection in texts.external
    // binds before the .* operator, so the expression reads the options field that the table entry
    // points to.
    auto& shown = options.*texts.external ? close : browse;
    shown.setVisible(true);
    row.items.add(itemOf(&shown, kTextureButtonWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowTexturesPanel()
{
    return getRowTextures(texturePanel);
}

juce::FlexBox& LoudnessGuiTab::getRowTexturesMeter()
{
    return getRowTextures(textureMeter);
}

juce::FlexBox& LoudnessGuiTab::getRowTexturesSlider()
{
    return getRowTextures(textureSlider);
}

juce::FlexBox& LoudnessGuiTab::getRowTexturesBackground()
{
    return getRowTextures(textureBackground);
}

// Common end of browsing and closing. Flag and path change under one lock, so a reader that takes
// the mutex cannot see the new flag together with the old path.
void LoudnessGuiTab::setTexture(TextureKind kind, bool external, const juce::String& file)
{
    using namespace gui_tab_settings_rows;
    const auto& texts = textureRowOf(kind);
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        auto& options = PluginGlobalOptions::get();
        options.*texts.external = external;
        options.*texts.file = file;
    }
    // Runs after the inner block has released the mutex. getRowTextures locks the same mutex, so a
    // refresh that rebuilds the row with the lock still held would deadlock.
    refreshMainViewPage();
}

void LoudnessGuiTab::browseTexture(TextureKind kind)
{
    LoudnessDialogProvider::FileRequest request;
    request.title = "Select an image file...";
    request.patterns = "*.jpg;*.jpeg;*.png;*.gif;*.bmp";
    // The chooser runs without the global-settings lock.
    const auto file = LoudnessDialogProvider::current().chooseFile(request);
    // An empty File means that nothing was chosen. The stored texture then stays as it was and the
    // page is not refreshed.
    if (file == juce::File())
        return;
    setTexture(kind, true, file.getFullPathName());
}

void LoudnessGuiTab::closeTexture(TextureKind kind)
{
    // Clears the path together with the flag, so the row offers Browse again when it is next
    // built.
    setTexture(kind, false, {});
}

//==================================================================================================
// General

juce::FlexBox& LoudnessGuiTab::getRowBpm()
{
    using namespace gui_tab_settings_rows;
    if (auto* slider = getFloatControlOf(PLUGIN_PARAM_FLOAT_BPM))
    {
        slider->setTextValueSuffix(" bpm");
        // The tempo slider is hidden while the host supplies the tempo. Without an engine there is
        // no switch to ask, and the slider is shown.
        slider->setVisible(loudness == nullptr || !loudness->getBool(PLUGIN_PARAM_BOOL_HOST_BPM));
    }
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("BPM", kLabelWidth));
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_BPM, nullptr));
    if (!isStandaloneProgram())
        row.items.add(
            itemOf(getBoolControlOf(PLUGIN_PARAM_BOOL_HOST_BPM), kOptionWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowDither()
{
    using namespace gui_tab_settings_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(getRowLabelItem("Dither", kLabelWidth));
    row.items.add(getRowSliderItem(PLUGIN_PARAM_FLOAT_DITHER_STRENGTH, ""));
    // The write-mode box needs two things: a host around the plug-in, and the parameter being
    // present among the host parameters. A standalone program or a build that lacks the parameter
    // shows the dither slider alone.
    const bool published = processor != nullptr && processor->getHostParameters().getIntParameter(
                                                       PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE) != nullptr;
    if (!isStandaloneProgram() && published)
        row.items.add(itemOf(getIntControlOf(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE), kOptionWidth)
                          .withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowScale()
{
    auto* mainView = getMainView();
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    // The growing gap takes the spare width and pushes the controls to the right edge. It is added
    // before the main view is tested, so without a view the row holds just this gap.
    row.items.add(gui_tab_items::growingGap().withMargin(marginStandard));
    if (mainView == nullptr)
        return row;
    // The controls belong to the main view and are reached by pointer. Those that are null are
    // skipped, and the others move up to fill the row.
    const auto controls = mainView->getOwnControls();
    if (auto* toggle = controls.velocitySensitive)
        row.items.add(gui_tab_items::itemOf(toggle, getToggleWidth(*toggle)).withMargin(marginStandard));
    for (auto* box : {controls.uiScale, controls.axisScale})
        if (box != nullptr)
            row.items.add(getComboBoxItem(*box).withHeight(rowItemHeight).withMargin(marginStandard));
    return row;
}

//==================================================================================================
// Latency

juce::FlexBox& LoudnessGuiTab::getUnitSwitchedRow(const char* label, int unitSlot, int samplesSlot,
                                                  const char* denominatorKey)
{
    using namespace gui_tab_settings_rows;
    // The four float parameters must occupy consecutive slots: samples at samplesSlot,
    // milliseconds at +1, and the two parts of a fraction at +2 and +3. Selecting the second unit
    // gives k = 1 and therefore shows samplesSlot + 1.
    auto* units = getIntControlOf(unitSlot);
    // The unit shown is the combo box's, so a unit change waiting for Apply shows at once.
    const int k = units != nullptr ? units->getSelectedItemIndex() : -1;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    // Without a units box, or with nothing selected in it, k is -1. Label and sliders are then
    // left out.
    if (k >= 0 && k <= 2)
        row.items.add(getRowLabelItem(label, kLabelWidth));
    if (k == 0)
    {
        if (auto* slider = getFloatControlOf(samplesSlot))
        {
            // Replacing the function does not redraw the text already on display, so updateText
            // has to follow. Otherwise the old formatting would stay until the value next changes.
            slider->textFromValueFunction = [](double value) { return samplesText(value); };
            slider->updateText();
        }
        row.items.add(getRowSliderItem(samplesSlot, nullptr));
    }
    else if (k == 1)
        row.items.add(getRowSliderItem(samplesSlot + 1, unitMs));
    else if (k == 2)
    {
        // A fraction needs two sliders with a slash between them. The slash label gets a key from
        // the caller, and the block-size and look-ahead rows pass different ones.
        row.items.add(getRowSliderItem(samplesSlot + 2, nullptr));
        row.items.add(getRowLabelItem("/ ", 0.0f, denominatorKey));
        row.items.add(getRowSliderItem(samplesSlot + 3, nullptr));
    }
    // Added whatever the unit is, since this box is the means of switching to another one.
    row.items.add(itemOf(units, kOptionWidth).withMargin(marginStandard));
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowBlocksize()
{
    return getUnitSwitchedRow("Blocksize", PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, PLUGIN_PARAM_FLOAT_BLOCK_SIZE,
                              "blockSize");
}

juce::FlexBox& LoudnessGuiTab::getRowLookaheadBudget()
{
    return getUnitSwitchedRow("Look-ahead budget", PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS,
                              PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, "lookahead-budget");
}

juce::FlexBox& LoudnessGuiTab::getRowDelayCompensation()
{
    using namespace gui_tab_settings_rows;
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.items.add(growingGap().withMargin(marginStandard));
    // Delay compensation concerns a host, so a standalone program gets a row with nothing but the
    // growing gap.
    if (!isStandaloneProgram())
    {
        row.items.add(gap(kDelayCompensationLead).withMargin(marginStandard));
        if (auto* toggle = getBoolControlOf(PLUGIN_PARAM_BOOL_DELAY_COMPENSATION))
            row.items.add(itemOf(toggle, getToggleWidth(*toggle)).withMargin(marginStandard));
    }
    return row;
}

juce::FlexBox& LoudnessGuiTab::getRowSettingsButtons()
{
    using namespace gui_tab_settings_rows;
    auto* mainView = getMainView();
    // Without a main view a default Controls takes its place, so the row is still built with its
    // gap and two button items.
    const auto controls = mainView != nullptr ? mainView->getOwnControls() : LoudnessMainView::Controls{};
    auto& row = flexBoxCache.getFlexBox(juce::FlexBox::Direction::row);
    row.alignContent = juce::FlexBox::AlignContent::flexEnd;
    row.items.add(growingGap().withMargin(marginStandard));
    row.items.add(itemOf(controls.settingsDiscard, kSettingsButtonWidth).withMargin(marginStandard));
    row.items.add(itemOf(controls.settingsApply, kSettingsButtonWidth).withMargin(marginStandard));
    return row;
}
} // namespace ryx
