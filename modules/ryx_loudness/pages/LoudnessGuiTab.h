#pragma once

// The base of the editor's main view and of the preset and theme manager: the component
// registry, the pool of layout boxes, the margin presets, the controls that several pages share
// (loudness type, channel link and index, output type, logos, link buttons, theme and settings
// controls), the popup menus of the visualization area and the small operations that the page
// layouts and row builders call.

#include <ryx_loudness/engine/LoudnessFormatting.h>
#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/pages/FlexBoxCache.h>
#include <ryx_loudness/pages/LoudnessGuiComponentManager.h>
#include <ryx_loudness/pages/LoudnessGuiTabFeatures.h>
#include <ryx_loudness/pages/LoudnessUpdateTable.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <RyxProduct.h>

#include <memory>

namespace ryx
{
class Loudness;
class LoudnessGuiStandard;

/**
    Every member function runs on the message thread.

    The controls that setup creates are children of the main view (the bundle's main-view
    pointer; the tab itself when the bundle has none). Only the main view calls setup; the
    preset manager derives from this class and never does. Registered buttons come from the
    registry, so fetching one again returns the same button.
*/
class LoudnessGuiTab
    : public LoudnessGuiComponentManager,
      public LoudnessFormatting,
      public PluginOptionalBase<LoudnessGuiTabMiniModeFeature, RyxProduct::miniMode>,
      public PluginOptionalBase<LoudnessGuiTabEqualizerFeature, false>,
      public PluginOptionalBase<LoudnessGuiTabLimiterFeature<LoudnessGuiTab>, RyxProduct::limiterBuild>,
      public PluginOptionalBase<LoudnessGuiTabOptimizerFeature, false>,
      public juce::Timer,
      public juce::TableListBoxModel
{
public:
    /** Period of the tab timer (limiter product only), ms. */
    static constexpr int timerPeriodMs = 100;
    /** Height of every row item, px. */
    static constexpr float rowItemHeight = 22.0f;
    /** Radio group of the output-type toggles. */
    static constexpr int outputTypeRadioGroup = 2;

    /** Margin presets (JUCE's order: top, right, bottom, left). */
    const juce::FlexItem::Margin marginStandard{2.0f, 2.0f, 2.0f, 2.0f};
    /** Calibration row items and several row controls: no bottom margin. */
    const juce::FlexItem::Margin marginSlider{2.0f, 2.0f, 0.0f, 2.0f};
    /** The minimum slider of the plot range row. */
    const juce::FlexItem::Margin marginRangeMinimum{2.0f, 0.0f, 0.0f, 2.0f};
    /** The range slider of the plot range row. */
    const juce::FlexItem::Margin marginRange{2.0f, 3.0f, 0.0f, 0.0f};
    /** The maximum slider of the plot range row. */
    const juce::FlexItem::Margin marginRangeMaximum{2.0f, 0.0f, 0.0f, 0.0f};

    /** Builds the bases and the pool; the limiter product starts the tab timer. */
    LoudnessGuiTab();
    /** Stops the timer and deletes the owned components in reverse order. */
    ~LoudnessGuiTab() override;

    LoudnessGuiTab(const LoudnessGuiTab&) = delete;
    LoudnessGuiTab& operator=(const LoudnessGuiTab&) = delete;

    /** The pool observer joins (and leaves) the same manager. Overriders call these. */
    void managerAttached(LoudnessInterfaceManager* manager) override;
    void managerDetached(LoudnessInterfaceManager* manager) override;
    /** The update table takes its colours from the bundle's look-and-feel manager. Overriders
        call this. */
    void interfacesChanged() override;

    //==============================================================================================
    // Shared controls
    /** Creates the shared controls, in order: loudness type combo box, channel link button and
        channel index combo box (gain and contour products), the output-type toggles, the logos,
        the per-type limiter link buttons and units, the threshold link button, the render-bits
        binding, the theme edit button, the settings bindings and (gain product) the mini-mode
        controls. Needs the bundle's engine and main view; a step whose control does not exist is
        skipped. */
    void setup();

    /** Decodes the product logo and, in a VST or VST3 plug-in the VST badge, in a standalone
        program the ASIO badge, into image components (centred, alpha 0.6) added to the main
        view. */
    void createLogos();
    /** Decodes the product logo again into its component (the Update and About pages). */
    void reloadProductLogo();

    /** The window-duration button of the loudness-window row for Momentary (0), Short term (1)
        and RMS (2) (one button for the last two): tooltip, click handler bound to the window
        parameter, enabled while no analysis or optimisation runs; appends a 5 x 22 spacer and
        the 60 x 22 button to `row`. Other algorithms add nothing. */
    void setupWindowDuration(juce::FlexBox& row, int algorithm);
    /** The "<reset>" button that resets the integrated loudness; appends a 5 x 22 spacer and the
        60 x 22 button to `row`. */
    void setupIntegratedResetButton(juce::FlexBox& row);

    /** Shows the label and the slider (with `suffix`) in a popup at `target`. When the popup
        closes both return to the parents they had. */
    void showSliderPopup(juce::Slider& slider, juce::Label& label, const juce::String& suffix,
                         juce::Component* target);
    /** Popup options aimed at the target (or at the mouse position without one), parented to
        the target's nearest registry ancestor, else the target's parent, else this tab. */
    juce::PopupMenu::Options getPopupMenuOptions(juce::Component* target);

    /** The button shows getIconText of the tag. */
    static void setIconText(juce::Button& button, const juce::String& iconTag);
    /** Without notification: "Normal" on for 0, "Bypass" for 1, "Delta" for 2, the others off.
        Nothing before setup. */
    void updateOutputTypeButtons(int type);
    /** Refills the channel index combo box with one item per channel (the smaller of the
        engine's prepared input count and its arranged channel count): the channel type's full
        name, or the channel number when the type is unknown; selects "channelIndex" (limited
        to the last channel) without notification. */
    void updateChannelIndexItems();
    /** The "lookaheadMsV2" slider takes the host parameter's range and value and the suffix
        " ms", enabled only with a look-ahead mode and a non-zero look-ahead budget. Nothing
        without the host parameter. */
    void updateLookaheadSlider();

    //==============================================================================================
    // Popup menus of the visualization area. Each menu is built from the current values every
    // time; every item carries its own action, which reaches the engine through the bundle when
    // it runs.
    /** Shows the menu asynchronously with the Normal look and feel and getPopupMenuOptions. */
    void showPopupMenu(juce::PopupMenu& menu, juce::Component* target = nullptr);
    /** Panel layouts, raster display and display switches (the limiter product's form there). */
    juce::PopupMenu createVisualizerPopupMenu();
    /** Per row (Source, Target, Output): save or clear, fill, show, copy, import, export. */
    juce::PopupMenu createSnapshotsPopupMenu();
    /** FFT window type and size (gain and contour products; empty in the limiter product). */
    juce::PopupMenu createFFTPopupMenu();
    /** Ballistics type (gain and contour products; empty in the limiter product). */
    juce::PopupMenu createContourPopupMenu();
    /** Build the menu and show it; the component is not used. The FFT and contour menus are
        not offered in the limiter product. */
    void triggerVisualizerPopupMenu(juce::Component* component);
    void triggerSnapshotsPopupMenu(juce::Component* component);
    void triggerFFTPopupMenu(juce::Component* component);
    void triggerContourPopupMenu(juce::Component* component);

    /** Refreshes the page of the bundle's main view; nothing without one. */
    void refreshMainViewPage();

    //==============================================================================================
    FlexBoxCache& getFlexBoxCache() noexcept { return flexBoxCache; }
    /** The page last laid out (0 = mini mode); written by the page layouts. */
    int getCurrentPageId() const noexcept { return currentPageId; }
    void setCurrentPageId(int id) noexcept { currentPageId = id; }

    juce::ImageComponent* getProductLogo() const noexcept { return productLogo.get(); }
    juce::ImageComponent* getVstBadge() const noexcept { return vstBadge.get(); }
    juce::ImageComponent* getAsioBadge() const noexcept { return asioBadge.get(); }
    /** The output-type toggle of type 0 (Normal), 1 (Bypass) or 2 (Delta); null before setup. */
    juce::ToggleButton* getOutputTypeButton(int type) const noexcept;
    juce::ComboBox* getLoudnessTypeComboBox() const noexcept { return loudnessTypeComboBox.get(); }
    juce::ComboBox* getChannelIndexComboBox() const noexcept { return channelIndexComboBox.get(); }
    juce::TextButton* getChannelLinkButton() const noexcept { return channelLinkButton; }
    /** The update rows and their table model. */
    LoudnessUpdateTable& getUpdateTable() noexcept { return updateRows; }

    /** The tab timer (limiter product): its work belongs to the limiter inspector. */
    void timerCallback() override;

    // juce::TableListBoxModel: the update table's model.
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height,
                            bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                   bool rowIsSelected) override;
    juce::Component* refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;
    int getColumnAutoSizeWidth(int columnId) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;

protected:
    /** The bundle's main view, null without one. */
    LoudnessGuiStandard* getMainView() const noexcept { return guiStandard; }
    /** The component the shared controls go into: the main view, else this tab. */
    juce::Component& getMainViewComponent();
    /** Gain and contour products: clears the engine's spectrum peak hold under its history
        mutex. Nothing for a null engine or in the limiter product. */
    static void resetSpectrumPeakHoldOf(Loudness* engine);

private:
    void setupLoudnessType();
    void setupChannelLink();
    void setupChannelIndex();
    void setupOutputType();
    void setupPageLimiting();
    void setupPageLimiter();
    void setupPageVisualization();
    void setupPageTheme();
    void setupPageSettings();
    void bindScaleComboBox(juce::ComboBox& box, bool axis);
    /** The algorithm of the loudness type combo box's selection, that of "loudnessTypeV2" when
        no item matches. */
    int selectedLoudnessAlgorithm() const;
    void resetSpectrumPeakHold();
    void resetHistoryPeak();
    juce::PopupMenu createPanelSubmenu(int parameter, const char* const (&texts)[5]);
    juce::PopupMenu createChoiceSubmenu(int parameter, const juce::StringArray& texts);
    /** The submenu of an int parameter with the texts of its combo box. */
    juce::PopupMenu createChoiceSubmenu(int parameter);

    FlexBoxCache flexBoxCache;

    // Owned components, deleted in reverse order.
    std::unique_ptr<juce::ImageComponent> productLogo;
    std::unique_ptr<juce::ImageComponent> vstBadge;
    std::unique_ptr<juce::ImageComponent> asioBadge;
    std::unique_ptr<juce::TableListBox> updateTableListBox;
    std::unique_ptr<juce::ToggleButton> normalButton;
    std::unique_ptr<juce::ToggleButton> bypassButton;
    std::unique_ptr<juce::ToggleButton> deltaButton;
    std::unique_ptr<juce::ComboBox> loudnessTypeComboBox;
    std::unique_ptr<juce::ComboBox> channelIndexComboBox;

    juce::TextButton* channelLinkButton = nullptr;
    LoudnessUpdateTable updateRows;
    int currentPageId = 0;
};
} // namespace ryx
