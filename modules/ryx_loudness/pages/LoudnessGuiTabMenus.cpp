// The popup menus of the visualization area: visualizer, snapshots, FFT and contour.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiControlKinds.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>

#include <functional>

namespace ryx
{
namespace gui_tab_menus
{
using Getter = bool (LoudnessParams::*)() const;
using Setter = void (LoudnessParams::*)(bool);

// The texts are in the order of the layout mode's values, because createChoiceSubmenu writes the
// index of the chosen text: picking "Source only" stores 2. Reordering or inserting a text changes
// what a choice stores.
constexpr const char* kSourcePanelTexts[5] = {"None", "Auto", "Source only", "Source over Target",
                                              "Source over Output"};
constexpr const char* kTargetPanelTexts[5] = {"None", "Auto", "Target only", "Target over Source",
                                              "Target over Output"};
constexpr const char* kOutputPanelTexts[5] = {"None", "Auto", "Output only", "Output over Source",
                                              "Output over Target"};

/** A snapshot row of the menu and the rows its copy items go to. */
struct SnapshotRow
{
    const char* title;
    // Index passed to the engine's snapshot calls. It is not the position in the table: the target
    // is the second entry but has row 2.
    int row;
    // copyTo[k] and copyTexts[k] form a pair, so both arrays must keep the same order. Otherwise
    // an item would copy to another snapshot than its text names.
    int copyTo[2];
    const char* copyTexts[2];
};
// Each row lists the other two rows as copy targets, so no item copies a snapshot onto itself.
constexpr SnapshotRow kSnapshotRows[] = {
    {"Snapshot: Source", 0, {2, 3}, {"Copy snapshot to target", "Copy snapshot to output"}},
    {"Snapshot: Target", 2, {0, 3}, {"Copy snapshot to source", "Copy snapshot to output"}},
    {"Snapshot: Output", 3, {0, 2}, {"Copy snapshot to source", "Copy snapshot to target"}},
};

/** The limiter's raster types that show the history (and so its peak). */
bool showsHistory(int rasterType) noexcept
{
    // Both ends count, so types 3, 4, 5 and 6 qualify. createVisualizerPopupMenu uses this to
    // decide whether the history peak items appear.
    return rasterType >= 3 && rasterType <= 6;
}
} // namespace gui_tab_menus

// Builds one item per text, with the text's index as the parameter value it stands for. The tick
// follows the value at the moment of building, so a menu has to be built anew for each showing.
juce::PopupMenu LoudnessGuiTab::createChoiceSubmenu(int parameter, const juce::StringArray& texts)
{
    juce::PopupMenu menu;
    // Without an engine the value is -1, which equals no index, so nothing is ticked.
    const int current = loudness != nullptr ? loudness->getInt(parameter) : -1;
    for (int value = 0; value < texts.size(); ++value)
        menu.addItem(texts[value], true, current == value,
                     [this, parameter, value]
                     {
                         // The menu is shown asynchronously, so the engine is checked again when
                         // the item is chosen, not just when the menu was built.
                         if (loudness != nullptr)
                             loudness->setInt(parameter, value);
                     });
    return menu;
}

juce::PopupMenu LoudnessGuiTab::createChoiceSubmenu(int parameter)
{
    return createChoiceSubmenu(parameter, LoudnessGuiControlKinds::getIntChoices(parameter).choices);
}

// Taking a reference to an array of exactly five texts makes the compiler reject a table of
// another length, which would leave out a mode or offer one too many.
juce::PopupMenu LoudnessGuiTab::createPanelSubmenu(int parameter, const char* const (&texts)[5])
{
    juce::StringArray list;
    for (const auto* text : texts)
        list.add(text);
    return createChoiceSubmenu(parameter, list);
}

// The items depend on the product and, in the limiter, on the current raster type. Without an
// engine the menu comes back empty, because the ticks are read from it.
juce::PopupMenu LoudnessGuiTab::createVisualizerPopupMenu()
{
    juce::PopupMenu menu;
    if (loudness == nullptr)
        return menu;
    // The getters and setters are pointers to members of LoudnessParams, so the engine is viewed
    // as that base here and again inside the item actions.
    auto& params = *static_cast<LoudnessParams*>(loudness);

    // A switch is ticked while on; choosing it writes the opposite of the value at click time.
    const auto addSwitch = [this, &menu, &params](const char* text, gui_tab_menus::Getter get,
                                                  gui_tab_menus::Setter set, std::function<void()> then = {})
    {
        // The action keeps copies of get, set and then because it runs after this method has
        // returned. The references menu and params serve the building alone and must not be
        // captured by it.
        menu.addItem(text, true, (params.*get)(),
                     [this, get, set, then]
                     {
                         if (loudness == nullptr)
                             return;
                         auto& store = *static_cast<LoudnessParams*>(loudness);
                         (store.*set)(!(store.*get)());
                         // Runs after the new value is stored, for switching off as well as for
                         // switching on.
                         if (then)
                             then();
                     });
    };

    menu.addSubMenu("Source panel", createPanelSubmenu(PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE,
                                                       gui_tab_menus::kSourcePanelTexts));
    menu.addSubMenu("Target panel", createPanelSubmenu(PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE,
                                                       gui_tab_menus::kTargetPanelTexts));
    menu.addSubMenu("Output panel", createPanelSubmenu(PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE,
                                                       gui_tab_menus::kOutputPanelTexts));
    menu.addSubMenu("Raster type", createChoiceSubmenu(PLUGIN_PARAM_INT_RASTER_TYPE));

    // This is no template, so the compiler also checks the branch it discards: both item lists
    // must compile in every product.
    if constexpr (RyxProduct::limiterBuild)
    {
        addSwitch("Show thresholds", &LoudnessParams::getShowThresholds, &LoudnessParams::setShowThresholds);
        addSwitch("Show peak meter", &LoudnessParams::getShowPeakMeter, &LoudnessParams::setShowPeakMeter);
        addSwitch("Show axis labels", &LoudnessParams::getShowAxis, &LoudnessParams::setShowAxis);
        addSwitch("Show axis lines", &LoudnessParams::getShowAxisLines, &LoudnessParams::setShowAxisLines);
        // The raster type is read while building: with type 4 the two history items are added,
        // with type 2 they are left out.
        if (gui_tab_menus::showsHistory(params.getInt(PLUGIN_PARAM_INT_RASTER_TYPE)))
        {
            addSwitch("Show history peak", &LoudnessParams::getShowHistoryPeak,
                      &LoudnessParams::setShowHistoryPeak, [this] { resetHistoryPeak(); });
            // Greyed out while the peak is not shown. It is an action and not a switch, so it
            // carries no tick.
            menu.addItem("Reset history peak", params.getShowHistoryPeak(), false,
                         [this] { resetHistoryPeak(); });
        }
        addSwitch("Show param context", &LoudnessParams::getShowParamContext,
                  &LoudnessParams::setShowParamContext);
    }
    else
    {
        menu.addSubMenu("Raster orientation", createChoiceSubmenu(PLUGIN_PARAM_INT_RASTER_ORIENTATION));
        addSwitch("Show contour", &LoudnessParams::getShowContour, &LoudnessParams::setShowContour);
        addSwitch("Show peak meter", &LoudnessParams::getShowPeakMeter, &LoudnessParams::setShowPeakMeter);
        addSwitch("Show axis labels", &LoudnessParams::getShowAxis, &LoudnessParams::setShowAxis);
        addSwitch("Show axis lines", &LoudnessParams::getShowAxisLines, &LoudnessParams::setShowAxisLines);
        addSwitch("Show alt axis labels", &LoudnessParams::getShowAltAxis, &LoudnessParams::setShowAltAxis);
        addSwitch("Show alt axis lines", &LoudnessParams::getShowAltAxisLines,
                  &LoudnessParams::setShowAltAxisLines);
        addSwitch("Show spectrum peak", &LoudnessParams::getShowSpectrumPeak,
                  &LoudnessParams::setShowSpectrumPeak, [this] { resetSpectrumPeakHold(); });
        menu.addItem("Reset spectrum peak", params.getShowSpectrumPeak(), false,
                     [this] { resetSpectrumPeakHold(); });
    }
    return menu;
}

// Builds one submenu per snapshot row. Unlike the visualizer switches, the save, fill and show
// items write a value fixed at building time, so the result is what the text or tick announced
// even if the flag changed in between.
juce::PopupMenu LoudnessGuiTab::createSnapshotsPopupMenu()
{
    juce::PopupMenu menu;
    if (loudness == nullptr)
        return menu;
    const auto& params = *static_cast<const LoudnessParams*>(loudness);
    for (const auto& entry : gui_tab_menus::kSnapshotRows)
    {
        const int row = entry.row;
        // The flags as shown now: each item writes the opposite of what it shows.
        const bool enabled = params.getSnapshotEnable(row);
        const bool fill = params.getSnapshotFill(row);
        const bool show = params.getSnapshotShow(row);
        juce::PopupMenu sub;
        // The text carries the state instead of a tick: with enabled true it reads "Clear
        // snapshot", and choosing it writes false.
        sub.addItem(enabled ? "Clear snapshot" : "Save snapshot", true, false,
                    [this, row, enabled]
                    {
                        if (loudness != nullptr)
                            loudness->setSnapshotEnable(row, !enabled);
                    });
        sub.addItem("Fill snapshot", true, fill,
                    [this, row, fill]
                    {
                        if (loudness != nullptr)
                            loudness->setSnapshotFill(row, !fill);
                    });
        sub.addItem("Show snapshot", true, show,
                    [this, row, show]
                    {
                        if (loudness != nullptr)
                            loudness->setSnapshotShow(row, !show);
                    });
        // For the source, row 0, k = 0 adds "Copy snapshot to target" and calls copySnapshot(0,
        // 2), while k = 1 calls copySnapshot(0, 3).
        for (int k = 0; k < 2; ++k)
        {
            const int to = entry.copyTo[k];
            sub.addItem(entry.copyTexts[k], true, false,
                        [this, row, to]
                        {
                            if (loudness != nullptr)
                                loudness->copySnapshot(row, to);
                        });
        }
        sub.addSeparator();
        sub.addItem("Import snapshot ...", true, false,
                    [this, row]
                    {
                        if (loudness != nullptr)
                            loudness->importSnapshot(row, nullptr);
                    });
        sub.addItem("Export snapshot ...", true, false,
                    [this, row]
                    {
                        if (loudness != nullptr)
                            loudness->exportSnapshot(row, nullptr);
                    });
        menu.addSubMenu(entry.title, sub);
    }
    return menu;
}

juce::PopupMenu LoudnessGuiTab::createFFTPopupMenu()
{
    juce::PopupMenu menu;
    if constexpr (!RyxProduct::limiterBuild)
    {
        menu.addSubMenu("FFT window type", createChoiceSubmenu(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE));
        menu.addSubMenu("FFT window size", createChoiceSubmenu(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE));
    }
    return menu;
}

juce::PopupMenu LoudnessGuiTab::createContourPopupMenu()
{
    juce::PopupMenu menu;
    if constexpr (!RyxProduct::limiterBuild)
        menu.addSubMenu("Ballistics type", createChoiceSubmenu(PLUGIN_PARAM_INT_BALLISTICS_TYPE));
    return menu;
}

// Does nothing while there is no main view, so the menu actions can call it without a check of
// their own.
void LoudnessGuiTab::resetSpectrumPeakHold()
{
    if (auto* mainView = getMainView())
        resetSpectrumPeakHoldOf(mainView->getVisualizationEngine());
}

void LoudnessGuiTab::resetHistoryPeak()
{
    if (auto* mainView = getMainView())
        mainView->resetHistoryPeak();
}

void LoudnessGuiTab::showPopupMenu(juce::PopupMenu& menu, juce::Component* target)
{
    // The look and feel has to be set before the menu is shown, since the menu window is created
    // with it.
    menu.setLookAndFeel(
        LoudnessGuiLookAndFeel::get(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL));
    // Returns at once, before anything is chosen. The result callback is empty because the items
    // carry their own actions.
    menu.showMenuAsync(getPopupMenuOptions(target), [](int) {});
}

// Builds the menu afresh on each trigger, so ticks and item list match the parameters of that
// moment.
void LoudnessGuiTab::triggerVisualizerPopupMenu(juce::Component*)
{
    auto menu = createVisualizerPopupMenu();
    showPopupMenu(menu);
}

void LoudnessGuiTab::triggerSnapshotsPopupMenu(juce::Component*)
{
    auto menu = createSnapshotsPopupMenu();
    showPopupMenu(menu);
}

void LoudnessGuiTab::triggerFFTPopupMenu(juce::Component*)
{
    // The FFT menu has no items in the limiter, so the trigger does nothing there instead of
    // showing an empty popup.
    if constexpr (!RyxProduct::limiterBuild)
    {
        auto menu = createFFTPopupMenu();
        showPopupMenu(menu);
    }
}

void LoudnessGuiTab::triggerContourPopupMenu(juce::Component*)
{
    if constexpr (!RyxProduct::limiterBuild)
    {
        auto menu = createContourPopupMenu();
        showPopupMenu(menu);
    }
}
} // namespace ryx
