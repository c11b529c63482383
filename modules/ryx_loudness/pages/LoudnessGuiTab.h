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
#include <ryx_loudness/pages/LoudnessGuiPlotArea.h>
#include <ryx_loudness/pages/LoudnessGuiTabFeatures.h>
#include <ryx_loudness/pages/LoudnessMainView.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <RyxProduct.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace ryx
{
class Loudness;
class LoudnessDragSnapSlider;
class LoudnessUpdateAboutParts;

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
      public PluginOptionalBase<LoudnessGuiTabMiniModeFeature<LoudnessGuiTab>, RyxProduct::miniMode>,
      public PluginOptionalBase<LoudnessGuiTabEqualizerFeature, false>,
      public PluginOptionalBase<LoudnessGuiTabLimiterFeature<LoudnessGuiTab>, RyxProduct::limiterBuild>,
      public PluginOptionalBase<LoudnessGuiTabOptimizerFeature, false>,
      public juce::Timer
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
    // Page layouts. Each writes its page id, stacks the page's group boxes and rows in a column
    // over the whole main view, lays the rows of each group out in the group's content area and
    // places the plot (or hides it). The boxes come from the pool and are valid until the next
    // page refresh.
    /** Page ids (the tab's current page id). */
    static constexpr int pageMiniMode = 0;
    static constexpr int pageMainLimiter = 4;
    static constexpr int pageMainContour = 8;
    static constexpr int pageMainGain = 9;
    static constexpr int pageLoudness = 11;
    static constexpr int pageVisualization = 13;
    static constexpr int pageTheme = 14;
    static constexpr int pageSettings = 15;
    static constexpr int pageUpdate = 16;
    static constexpr int pageAbout = 17;
    /** This product's main page. */
    static constexpr int pageMain = RyxProduct::limiterBuild ? pageMainLimiter
                                    : RyxProduct::miniMode   ? pageMainGain
                                                             : pageMainContour;

    /** The rows area of a group box (float bounds): 8 in at the sides, a title band at the top
        and per style (0 and unknown, 1, 2, 3, 4) a top of 16, 16, 20, 16, 16 and a bottom of -8,
        -16, -12, 0, 8 (a negative bottom reaches below the group). */
    static juce::Rectangle<float> getGroupContentArea(const juce::Component& group, int style);
    /** Lays `box` out in the content area of the registry group `title`. */
    void layoutGroup(juce::FlexBox& box, const std::string& title, int style);
    /** Lays `box` out over the group's bounds moved down by `top` (a header row uses -6). */
    void layoutGroupShifted(juce::FlexBox& box, const std::string& title, float top);
    /** The page column: the main tab bar (27 high), an 8 px spacer and, with header groups, the
        row of the "Presets", "Channel mode"/"Targets" and "Output type" groups (52) and another
        8 px spacer. */
    juce::FlexBox& beginPageLayout(bool withHeaderGroups);
    /** Appends a header group item (registry group `title`, min height 52, no margin). */
    void addHeaderGroupItem(juce::FlexBox& row, const std::string& title, float flexGrow);

    void layoutPageMain();
    void layoutPageLoudness();
    void layoutPageVisualization();
    void layoutPageTheme();
    void layoutPageSettings();
    void layoutPageUpdate();
    void layoutPageAbout();
    /** Gain product: the peak meter at the right, the mini-mode control beside it and the
        expand button at the top right. Nothing in the other products. */
    void layoutMiniMode();

    //==============================================================================================
    // Header rows and group contents.
    /** The right-aligned buttons over the "Visualization" group's title line. */
    void setupVisualizerButtons();
    /** The right-aligned buttons over the title line of the contour group `groupName` (gain and
        contour products; nothing in the limiter product). */
    void setupContourButtons(const char* groupName);

    juce::FlexBox& getGroupPresets();
    juce::FlexBox& getGroupChannelMode();
    juce::FlexBox& getGroupOutputType();
    /** Gain product: the "Visualization", "Contour" and "Dynamics" group boxes arranged by the
        Quelvano mode. */
    juce::FlexBox& getGroupsMain();
    /** The "Contour" group's rows; the flags select the contour product's optional rows and
        are not used by the gain product. */
    juce::FlexBox& getGroupContour(bool showContourWeight = true, bool showReferenceSpl = true);
    juce::FlexBox& getGroupDynamics();
    juce::FlexBox& getColumnQuelvano();
    juce::FlexBox& getColumnAttackRelease(bool attack);
    juce::FlexBox& getGroupVisualizer();
    juce::FlexBox& getGroupColors();
    juce::FlexBox& getGroupTextures();
    juce::FlexBox& getGroupGeneral();
    juce::FlexBox& getGroupLatency();

    //==============================================================================================
    // Row sizing and the Quelvano gain range.
    /** Gain product: fits the "quelvanoV3" control to "quelvanoMin" .. "quelvanoMax" (0 dB at
        the centre of a range around 0, a disabled 0.02 dB range when both are equal). */
    void updateQuelvanoRange();
    /** The Quelvano control's range for a value and the limits "quelvanoMin" .. "quelvanoMax",
        dB: limits within 0.01 of each other (or the wrong way round) give a disabled range
        0.01 beyond them on both sides; the value is limited to the range (a value within 0.01
        of 0 is 0); the skew puts 0 at the middle of a range around 0. */
    struct QuelvanoRange
    {
        double minimum = 0.0;
        double maximum = 0.0;
        double skew = 1.0;
        double value = 0.0;
        bool enabled = true;
    };
    static QuelvanoRange getQuelvanoRange(double value, double lo, double hi) noexcept;
    /** A flex item as wide as the label's text in the 13 px UI font (rounded up) plus 10. */
    juce::FlexItem getLabelItem(juce::Label& label);
    /** A flex item as wide as the combo box's shown text (rounded up) plus 30. */
    juce::FlexItem getComboBoxItem(juce::ComboBox& box);

    //==============================================================================================
    // Rows.
    juce::FlexBox& getRowPresets();
    juce::FlexBox& getRowChannelMode();
    juce::FlexBox& getRowReferenceSpl();
    juce::FlexBox& getRowTargetSpl();
    juce::FlexBox& getRowQuelvanoRange();
    juce::FlexBox& getRowContourWeight();
    juce::FlexBox& getRowOutputGain();
    juce::FlexBox& getRowAttackRelease();
    juce::FlexBox& getRowLoudnessWindow(bool withWeighting);
    juce::FlexBox& getRowAdaptiveGeneral();
    juce::FlexBox& getRowAdaptiveThreshold();
    juce::FlexBox& getRowLookahead();
    juce::FlexBox& getRowSplOffsetRange();
    juce::FlexBox& getRowHistoryTime();
    juce::FlexBox& getRowVisualizerGeneral();
    juce::FlexBox& getRowBucketSize();
    juce::FlexBox& getRowDeltaField();
    juce::FlexBox& getRowShaderParams();
    juce::FlexBox& getRowPanelParams();
    juce::FlexBox& getRowVisualizerToggles();
    juce::FlexBox& getRowColor(juce::Component* picker, int p1, int p2, int p3);
    juce::FlexBox& getRowUpdateLogo();

    /** Texture kinds of the Theme page's rows. */
    enum TextureKind
    {
        texturePanel = 0,
        textureMeter = 1,
        textureSlider = 2,
        textureBackground = 3
    };
    juce::FlexBox& getRowTexturesPanel();
    juce::FlexBox& getRowTexturesMeter();
    juce::FlexBox& getRowTexturesSlider();
    juce::FlexBox& getRowTexturesBackground();
    /** Asks for an image file; a chosen file becomes the kind's texture (flag on, full path),
        then the page is refreshed. A cancelled chooser changes nothing. */
    void browseTexture(TextureKind kind);
    /** The kind's texture goes back to the built-in one (flag off, no file); page refreshed. */
    void closeTexture(TextureKind kind);

    juce::FlexBox& getRowBpm();
    juce::FlexBox& getRowDither();
    juce::FlexBox& getRowScale();
    juce::FlexBox& getRowBlocksize();
    juce::FlexBox& getRowLookaheadBudget();
    juce::FlexBox& getRowDelayCompensation();
    juce::FlexBox& getRowSettingsButtons();

    //==============================================================================================
    // Plot area.
    /** Places the header buttons, the plot control row, the calibration row and the peak meter
        in the "Visualization" group, hands the plot area to the visualization and returns it. */
    juce::Rectangle<float> setupVizRect();
    /** Takes the row of range or Kaiser controls (when shown) from the top of `area`. */
    void layoutPlotControls(juce::Rectangle<float>& area);
    /** The calibration row at the bottom of the plot (gain product; contour product for the
        level-dependent contours); an empty row where there is none. */
    juce::FlexBox& getRowCalibration();

    /** The visualization as the layouts place it; null while the main view has none. */
    virtual LoudnessGuiPlotArea* getPlotArea() { return nullptr; }
    /** The range slider of the plot control row (the visual loudness range, or the delta range
        of the limiter product's delta displays); null while there are no range sliders. */
    virtual juce::Component* getPlotRangeSlider(bool delta)
    {
        juce::ignoreUnused(delta);
        return nullptr;
    }
    /** The main tab bar that heads every page: by default the main view's first tab bar (the
        main one is created first); null when there is none. */
    virtual juce::Component* getMainTabBar();
    /** The main view's range-preset combo box of a kind (0 source, 1 target, 2 visual, 3
        reference SPL, 4 target SPL); null without one. */
    juce::ComboBox* getRangePresetComboBox(int kind) const noexcept;

    /** Parameter controls of the bundle; null without them. */
    LoudnessDragSnapSlider* getFloatControlOf(int slot) const noexcept;
    juce::ComboBox* getIntControlOf(int slot) const noexcept;
    juce::ToggleButton* getBoolControlOf(int slot) const noexcept;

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

    /** The compensation action button: a plain action button showing "Lock" while learning,
        else "Learn" for a stored compensation of 0 (within 0.01 dB) and "Reset" for any other,
        with the case's tooltip and look-and-feel properties; its click does what the text says
        (Lock commits the learnt gain, Reset stores exactly 0) and synchronises it again. */
    void syncCompensationActionButton(juce::TextButton& button);

    /** The tab timer (limiter product, every 100 ms): on the main page, lays the stage-chip
        overlay out again, refreshes the compensation gain's text and enablement and the
        compensation action button. Nothing on any other page or in the other products. */
    void timerCallback() override;

protected:
    friend class LoudnessGuiTabLimiterFeature<LoudnessGuiTab>;

    /** The bundle's main view, null without one. */
    LoudnessMainView* getMainView() const noexcept { return LoudnessMainView::of(guiStandard); }
    /** The component the shared controls go into: the main view, else this tab. */
    juce::Component& getMainViewComponent();
    /** Gain and contour products: clears the engine's spectrum peak hold under its history
        mutex. Nothing for a null engine or in the limiter product. */
    static void resetSpectrumPeakHoldOf(Loudness* engine);

    /** The parts of the Update and About pages; null while the main view has none (the pages
        then show their empty group). */
    virtual LoudnessUpdateAboutParts* getUpdateAboutParts() { return nullptr; }

private:
    /** A page column item for a registry group: its one-item row, margins 2; shows the group. */
    juce::FlexItem getPageGroupItem(const std::string& title);
    /** Lays the page column out over the whole main view. */
    void layoutPageColumn(juce::FlexBox& column);
    /** A column of the rows, each a 22 px item with the standard margin. */
    juce::FlexBox& getColumnOfRows(std::initializer_list<juce::FlexBox*> rows);
    void layoutPageUpdateOrAbout(bool update);
    /** A header button from the registry with its tooltip and a click that opens its menu. */
    juce::TextButton& getHeaderButton(const char* iconTag, const char* suffix, const char* tooltip,
                                      void (LoudnessGuiTab::*trigger)(juce::Component*));
    /** A header row: justified to the end, a growing gap first. */
    juce::FlexBox& beginHeaderRow();
    /** Appends the item and an 8 px gap. */
    void addHeaderItem(juce::FlexBox& row, juce::FlexItem item);
    /** Appends the bool slot's toggle (text width plus 36) and a gap. */
    void addHeaderToggle(juce::FlexBox& row, int slot);
    /** Appends a combo box sized by its text and a gap; nothing for null. */
    void addHeaderComboBox(juce::FlexBox& row, juce::ComboBox* box);
    /** The Visualization page and the other pages with a plot: page id, the page column with
        the growing "Visualization" group and the fixed groups (title, minimum height), laid out. */
    void layoutPlotPageColumn(int pageId, std::initializer_list<std::pair<const char*, float>> groups);
    /** Sends the group behind its siblings and lays the header row out over its title line. */
    void placeHeaderRow(juce::FlexBox& row, const char* groupName);
    /** A group box of the main arrangement: its one-item row, standard margin; shows it. */
    juce::FlexItem getGroupRowItem(const std::string& title);
    /** A 22 px row with the centred caption over a growing row with the control. */
    juce::FlexBox& getCaptionedColumn(juce::Label& caption, juce::Component* control);
    /** The UI font at 13 px (the look-and-feel manager's face when there is one). */
    juce::Font getUiFont() const;
    /** A toggle's row width: its text width plus 36. */
    float getToggleWidth(juce::Button& toggle) const;
    /** A label of a labelled row (shown, 22 high, standard margin); width 0 fits the text. */
    juce::FlexItem getRowLabelItem(const juce::String& text, float width, const char* suffix = nullptr);
    /** A float control as a growing row item with the slider margin; a non-null suffix is set. */
    juce::FlexItem getRowSliderItem(int slot, const char* suffix);
    juce::FlexBox& getLabelledSliderRow(const char* label, std::initializer_list<int> slots,
                                        const char* suffix);
    juce::FlexBox& getThreeSliderRow(const char* label, int firstSlot);
    juce::FlexBox& getRowTextures(TextureKind kind);
    /** Stores the kind's texture settings under the global-settings lock, then refreshes. */
    void setTexture(TextureKind kind, bool external, const juce::String& file);
    /** The block-size and look-ahead budget rows: the unit combo box's selection picks the
        samples slot or one of the three after it (ms, beats numerator and denominator). */
    juce::FlexBox& getUnitSwitchedRow(const char* label, int unitSlot, int samplesSlot,
                                      const char* denominatorKey);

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
    std::unique_ptr<juce::ToggleButton> normalButton;
    std::unique_ptr<juce::ToggleButton> bypassButton;
    std::unique_ptr<juce::ToggleButton> deltaButton;
    std::unique_ptr<juce::ComboBox> loudnessTypeComboBox;
    std::unique_ptr<juce::ComboBox> channelIndexComboBox;

    juce::TextButton* channelLinkButton = nullptr;
    int currentPageId = 0;
};
} // namespace ryx
