// The popup menus of the visualization area in each product, read through their builders as a
// user sees them (texts, ticks, enabled states) and chosen item by item: panel layouts,
// raster types, the display switches, the spectrum and history peak resets, the snapshot rows
// with copy, import and export, the FFT and contour menus, and the menus shown at the mouse.

#include "pages/PagesTestSupport.h"

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace ryx
{
namespace
{
using test::MenuEntry;
using Texts = std::vector<juce::String>;

// Gives each test a fresh rig with its own engine and view, so stored values and counters do not
// leak between tests. A test sets parameters, reads a menu into plain entries, runs an entry's
// action as a click would, and looks at the engine again.
class PopupMenus : public test::PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before a rig is built.
        if (IsSkipped())
            return;
        rig = std::make_unique<test::TabRig>(test::buildsOfThisProduct().front());
    }
    // Runs after a skip as well, where resetting the empty pointer does nothing.
    void TearDown() override { rig.reset(); }

    Loudness& engine() { return rig->engine(); }
    LoudnessGuiTab& tab() { return *rig->view; }
    // Builds the menu anew on each call. The entries keep the ticks and enabled states of that
    // moment, so a test must call this again to see a change, while the actions of an older menu
    // can still be run.
    std::vector<MenuEntry> visualizer() { return test::readMenu(tab().createVisualizerPopupMenu()); }

    std::unique_ptr<test::TabRig> rig;
};
} // namespace

TEST_F(PopupMenus, VisualizerMenuOfThisProduct)
{
    // Type 0 keeps the limiter menu at its short form, as types from 3 up add the history peak
    // items.
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0);
    const auto menu = visualizer();
    if constexpr (test::kLimiterProduct)
    {
        EXPECT_EQ(test::textsOf(menu),
                  (Texts{"Source panel", "Target panel", "Output panel", "Raster type", "Show thresholds",
                         "Show peak meter", "Show axis labels", "Show axis lines", "Show param context"}));
        EXPECT_EQ(test::textsOf(test::entryNamed(menu, "Raster type").submenu),
                  (Texts{"None", "Histogram: loudness", "Histogram: delta", "History: loudness",
                         "History: delta", "Combined: loudness", "Combined: delta"}));
    }
    else
    {
        EXPECT_EQ(test::textsOf(menu),
                  (Texts{"Source panel", "Target panel", "Output panel", "Raster type", "Raster orientation",
                         "Show contour", "Show peak meter", "Show axis labels", "Show axis lines",
                         "Show alt axis labels", "Show alt axis lines", "Show spectrum peak",
                         "Reset spectrum peak"}));
        EXPECT_EQ(test::textsOf(test::entryNamed(menu, "Raster type").submenu),
                  (Texts{"None", "Histogram: Spectral"}));
        EXPECT_EQ(test::textsOf(test::entryNamed(menu, "Raster orientation").submenu),
                  (Texts{"Vertical", "Horizontal"}));
    }
    // The position in the list is the stored value, counted from 0: "None" is 0, "Auto" is 1 and
    // "Source over Output" is 4. Inserting an entry would shift the meaning of values after it.
    EXPECT_EQ(test::textsOf(test::entryNamed(menu, "Source panel").submenu),
              (Texts{"None", "Auto", "Source only", "Source over Target", "Source over Output"}));
    EXPECT_EQ(test::textsOf(test::entryNamed(menu, "Target panel").submenu),
              (Texts{"None", "Auto", "Target only", "Target over Source", "Target over Output"}));
    EXPECT_EQ(test::textsOf(test::entryNamed(menu, "Output panel").submenu),
              (Texts{"None", "Auto", "Output only", "Output over Source", "Output over Target"}));
    // Submenus are told by their text: the three panel entries and those starting with "Raster"
    // have one, and any other entry must not.
    for (const auto& entry : menu)
        EXPECT_EQ(entry.hasSubmenu, entry.text.endsWith("panel") || entry.text.startsWith("Raster"))
            << entry.text;
}

TEST_F(PopupMenus, ChoiceSubmenusTickTheValueAndSetTheChosenOne)
{
    // One click in a submenu. The value before the click differs from the one chosen, so an action
    // that does nothing cannot pass.
    struct Case
    {
        const char* submenu;
        int parameter;
        int value;
        // Text expected to carry the only tick while value is stored.
        const char* ticked;
        const char* chosen;
        int chosenValue;
    };
    std::vector<Case> cases{
        {"Source panel", PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE, 3, "Source over Target", "Auto", 1},
        {"Target panel", PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE, 4, "Target over Output", "None", 0},
        {"Output panel", PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE, 2, "Output only", "Output over Target", 4},
    };
    if constexpr (test::kLimiterProduct)
        cases.push_back(
            {"Raster type", PLUGIN_PARAM_INT_RASTER_TYPE, 5, "Combined: loudness", "History: delta", 4});
    else
    {
        // Outside the limiter product this submenu has just two values, so both directions are
        // tried.
        cases.push_back({"Raster type", PLUGIN_PARAM_INT_RASTER_TYPE, 0, "None", "Histogram: Spectral", 1});
        cases.push_back({"Raster type", PLUGIN_PARAM_INT_RASTER_TYPE, 1, "Histogram: Spectral", "None", 0});
        cases.push_back(
            {"Raster orientation", PLUGIN_PARAM_INT_RASTER_ORIENTATION, 1, "Horizontal", "Vertical", 0});
    }
    for (const auto& c : cases)
    {
        engine().setInt(c.parameter, c.value);
        // Stops if the engine did not keep the value, since the expected tick would then be
        // meaningless.
        ASSERT_EQ(engine().getInt(c.parameter), c.value) << c.submenu;
        const auto menu = visualizer();
        const auto& submenu = test::entryNamed(menu, c.submenu).submenu;
        // Comparing the whole list of ticked texts also catches a second tick. For the source
        // panel at 3 the list must be just "Source over Target".
        EXPECT_EQ(test::tickedOf(submenu), Texts{c.ticked}) << c.submenu << " " << c.value;
        for (const auto& entry : submenu)
            EXPECT_TRUE(entry.enabled);
        test::entryNamed(submenu, c.chosen).action();
        EXPECT_EQ(engine().getInt(c.parameter), c.chosenValue) << c.submenu << " " << c.chosen;
    }
}

TEST_F(PopupMenus, SwitchesTickWhileOnAndToggleTheValueAtClickTime)
{
    using Getter = bool (LoudnessParams::*)() const;
    using Setter = void (LoudnessParams::*)(bool);
    // Ties a menu text to the accessors of its flag as member pointers, so one loop can drive all
    // the switches.
    struct Case
    {
        const char* text;
        Getter get;
        Setter set;
    };
    std::vector<Case> cases{
        {"Show peak meter", &LoudnessParams::getShowPeakMeter, &LoudnessParams::setShowPeakMeter},
        {"Show axis labels", &LoudnessParams::getShowAxis, &LoudnessParams::setShowAxis},
        {"Show axis lines", &LoudnessParams::getShowAxisLines, &LoudnessParams::setShowAxisLines}};
    if constexpr (test::kLimiterProduct)
    {
        cases.push_back(
            {"Show thresholds", &LoudnessParams::getShowThresholds, &LoudnessParams::setShowThresholds});
        cases.push_back({"Show param context", &LoudnessParams::getShowParamContext,
                         &LoudnessParams::setShowParamContext});
    }
    else
    {
        cases.push_back({"Show contour", &LoudnessParams::getShowContour, &LoudnessParams::setShowContour});
        cases.push_back(
            {"Show alt axis labels", &LoudnessParams::getShowAltAxis, &LoudnessParams::setShowAltAxis});
        cases.push_back({"Show alt axis lines", &LoudnessParams::getShowAltAxisLines,
                         &LoudnessParams::setShowAltAxisLines});
    }
    // A reference to the engine itself, not a copy, so flags set through it are the ones the menus
    // read.
    auto& params = static_cast<LoudnessParams&>(engine());
    for (const auto& c : cases)
    {
        // Both start values are tried. From on, the item is ticked, the first click stores off and
        // the second, from the same entry, stores on. An item that wrote the opposite of its tick
        // would store off twice and fail the last check.
        for (const bool on : {false, true})
        {
            (params.*c.set)(on);
            const auto menu = visualizer();
            const auto& entry = test::entryNamed(menu, c.text);
            EXPECT_EQ(entry.ticked, on) << c.text;
            EXPECT_TRUE(entry.enabled) << c.text;
            entry.action();
            EXPECT_EQ((params.*c.get)(), !on) << c.text;
            // The same item again, from the menu built before: it toggles what is stored now.
            entry.action();
            EXPECT_EQ((params.*c.get)(), on) << c.text;
        }
    }
}

TEST_F(PopupMenus, SpectrumPeakItemsClearThePeakHold)
{
    if constexpr (test::kLimiterProduct)
        GTEST_SKIP() << "the limiter product has no spectrum peak items";
    // A spectrum history with a held peak, drawn by the visualization.
    rig->view->visualizationEngine = &engine();
    auto& params = static_cast<LoudnessParams&>(engine());
    // Fills the first channel's history with a constant spectrum so that its peak hold has
    // something to lose.
    const auto holdPeak = [this]
    {
        // The history goes through a generic lambda so that if constexpr can drop the body for the
        // limiter's history type. The skip above acts only at run time, and this code is still
        // compiled in that product.
        [](auto& history)
        {
            if constexpr (!std::is_same_v<std::decay_t<decltype(history)>, LoudnessLimiterHistory>)
            {
                // The channel count and the reset come before the frames, because a reset
                // afterwards could wipe the peak just built.
                history.setChannelCount(1);
                history.reset(true, true);
                for (int k = 0; k < 100; ++k)
                {
                    // A window is fetched for each frame and filled over all its bins before it is
                    // applied, so no old contents enter the history.
                    float* frame = history.getWindowPool(0)->nextWindow(0, true);
                    std::fill(frame, frame + history.getBinCount(), 5.0f);
                    history.applySpectrumFrame(0, 0, frame, false);
                }
            }
        }(engine().getHistory());
    };
    const auto heldPeak = [this]
    {
        float peak = 0.0f;
        [&peak](auto& history)
        {
            // Reading one bin is enough, as holdPeak fills all of them alike. With the limiter's
            // history type nothing is read and the result stays 0.
            if constexpr (!std::is_same_v<std::decay_t<decltype(history)>, LoudnessLimiterHistory>)
                peak = history.getPeakHold(0, 0)[0];
        }(engine().getHistory());
        return peak;
    };
    // A cleared hold reads as minus infinity, so any greater value means that a peak is held.
    const float minusInfinity = -std::numeric_limits<float>::infinity();

    params.setShowSpectrumPeak(false);
    auto menu = visualizer();
    EXPECT_FALSE(test::entryNamed(menu, "Reset spectrum peak").enabled) << "disabled while not shown";
    EXPECT_FALSE(test::entryNamed(menu, "Reset spectrum peak").ticked);

    // Turning it on clears the hold.
    params.setShowSpectrumPeak(true);
    holdPeak();
    // Proves that a peak was there. Without this, the check for a cleared hold could pass on a
    // history that never had one.
    ASSERT_GT(heldPeak(), minusInfinity);
    params.setShowSpectrumPeak(false);
    // The menu is a temporary here, which is fine because it lives until the end of the statement,
    // after the action has run.
    test::entryNamed(visualizer(), "Show spectrum peak").action();
    EXPECT_TRUE(params.getShowSpectrumPeak());
    EXPECT_EQ(heldPeak(), minusInfinity);

    // So does "Reset spectrum peak", enabled while shown, and turning it off.
    holdPeak();
    // Read again because the earlier menu was built while the peak was hidden, with the reset item
    // disabled.
    menu = visualizer();
    EXPECT_TRUE(test::entryNamed(menu, "Show spectrum peak").ticked);
    ASSERT_TRUE(test::entryNamed(menu, "Reset spectrum peak").enabled);
    test::entryNamed(menu, "Reset spectrum peak").action();
    EXPECT_EQ(heldPeak(), minusInfinity);
    EXPECT_TRUE(params.getShowSpectrumPeak());
    // The reset has just emptied the hold, so it is filled again to show that switching off clears
    // it too.
    holdPeak();
    test::entryNamed(menu, "Show spectrum peak").action();
    EXPECT_FALSE(params.getShowSpectrumPeak());
    EXPECT_EQ(heldPeak(), minusInfinity);

    // Without a visualization nothing is cleared.
    rig->view->visualizationEngine = nullptr;
    params.setShowSpectrumPeak(true);
    holdPeak();
    // The view's engine pointer is null while the history still holds a peak. The item must run
    // without harm and leave that peak alone.
    test::entryNamed(visualizer(), "Reset spectrum peak").action();
    EXPECT_GT(heldPeak(), minusInfinity);
}

// The peak items appear from raster type 3 on, which takes in the two Combined types 5 and 6 as
// well as the two History types 3 and 4.
TEST_F(PopupMenus, HistoryPeakItemsOnlyForHistoryRasters)
{
    if constexpr (!test::kLimiterProduct)
        GTEST_SKIP() << "the history peak items are the limiter product's";
    auto& params = static_cast<LoudnessParams&>(engine());
    for (int raster = 0; raster <= 6; ++raster)
    {
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, raster);
        const auto texts = test::textsOf(visualizer());
        const bool shown = raster >= 3;
        // Counting instead of searching also catches an item added twice.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Show history peak"), shown ? 1 : 0) << raster;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Reset history peak"), shown ? 1 : 0) << raster;
        if (shown)
        {
            // The peak items go in just before the last entry, so the menu ends with show, reset
            // and "Show param context".
            EXPECT_EQ(texts[texts.size() - 3], "Show history peak");
            EXPECT_EQ(texts.back(), "Show param context");
        }
    }
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 3);
    params.setShowHistoryPeak(false);
    auto menu = visualizer();
    EXPECT_FALSE(test::entryNamed(menu, "Reset history peak").enabled);
    test::entryNamed(menu, "Show history peak").action();
    EXPECT_TRUE(params.getShowHistoryPeak());
    // The counter starts at 0 in the fresh rig, and setting the flag directly a few lines up must
    // not count. Only the click does.
    EXPECT_EQ(rig->view->historyPeakResets, 1) << "turning it on resets the peak";
    // Enabled states and ticks are fixed when a menu is built, so the change shows only in a new
    // one.
    menu = visualizer();
    EXPECT_TRUE(test::entryNamed(menu, "Show history peak").ticked);
    EXPECT_TRUE(test::entryNamed(menu, "Reset history peak").enabled);
    EXPECT_FALSE(test::entryNamed(menu, "Reset history peak").ticked);
    test::entryNamed(menu, "Reset history peak").action();
    EXPECT_EQ(rig->view->historyPeakResets, 2);
}

TEST_F(PopupMenus, SnapshotRowsWriteWhatTheyShowed)
{
    auto& params = static_cast<LoudnessParams&>(engine());
    // The row numbers are 0 for Source, 2 for Target and 3 for Output; 1 has no row in this menu.
    // All three get a known state first: off, filled and not shown.
    for (const int row : {0, 2, 3})
    {
        params.setSnapshotEnable(row, false);
        params.setSnapshotFill(row, true);
        params.setSnapshotShow(row, false);
    }
    // With Source on and the others off, the first entry reads "Clear snapshot" in one submenu and
    // "Save snapshot" in the other two.
    params.setSnapshotEnable(0, true);
    // All clicks below come from this one menu, while the stored flags change under it. That is
    // what separates writing the shown state from toggling the stored one.
    const auto menu = test::readMenu(tab().createSnapshotsPopupMenu());
    EXPECT_EQ(test::textsOf(menu), (Texts{"Snapshot: Source", "Snapshot: Target", "Snapshot: Output"}));
    const auto& source = test::entryNamed(menu, "Snapshot: Source").submenu;
    const auto& target = test::entryNamed(menu, "Snapshot: Target").submenu;
    const auto& output = test::entryNamed(menu, "Snapshot: Output").submenu;
    EXPECT_EQ(test::textsOf(source),
              (Texts{"Clear snapshot", "Fill snapshot", "Show snapshot", "Copy snapshot to target",
                     "Copy snapshot to output", "-", "Import snapshot ...", "Export snapshot ..."}));
    EXPECT_EQ(test::textsOf(target),
              (Texts{"Save snapshot", "Fill snapshot", "Show snapshot", "Copy snapshot to source",
                     "Copy snapshot to output", "-", "Import snapshot ...", "Export snapshot ..."}));
    EXPECT_EQ(test::textsOf(output),
              (Texts{"Save snapshot", "Fill snapshot", "Show snapshot", "Copy snapshot to source",
                     "Copy snapshot to target", "-", "Import snapshot ...", "Export snapshot ..."}));
    for (const auto* sub : {&source, &target, &output})
    {
        // Only the fill flag is ticked. Source is switched on as well, but it shows that through
        // the text "Clear snapshot" and not through a tick.
        EXPECT_EQ(test::tickedOf(*sub), Texts{"Fill snapshot"});
        for (const auto& entry : *sub)
            EXPECT_TRUE(entry.enabled || entry.separator) << entry.text;
    }

    // "Clear snapshot" writes off even when the flag went off and on again meanwhile; the other
    // switches write the opposite of what the menu showed, whatever is stored now.
    params.setSnapshotEnable(0, false);
    params.setSnapshotEnable(0, true);
    test::entryNamed(source, "Clear snapshot").action();
    EXPECT_FALSE(params.getSnapshotEnable(0));
    // The row is already off, so a toggle would switch it on here.
    test::entryNamed(source, "Clear snapshot").action();
    EXPECT_FALSE(params.getSnapshotEnable(0)) << "not a toggle";
    test::entryNamed(target, "Save snapshot").action();
    EXPECT_TRUE(params.getSnapshotEnable(2));
    // Stored off now, but shown ticked in the menu. The click writes the opposite of the tick,
    // which is off, where a toggle of the stored flag would give on.
    params.setSnapshotFill(3, false);
    test::entryNamed(output, "Fill snapshot").action();
    EXPECT_FALSE(params.getSnapshotFill(3)) << "shown ticked: writes off";
    test::entryNamed(output, "Show snapshot").action();
    EXPECT_TRUE(params.getSnapshotShow(3));

    // Copying from Target to Output switches the output row on.
    params.setSnapshotEnable(3, false);
    test::entryNamed(target, "Copy snapshot to output").action();
    EXPECT_TRUE(params.getSnapshotEnable(3));
    // The same in the other direction: the receiving row is off beforehand, so being on afterwards
    // can only come from the copy.
    params.setSnapshotEnable(0, false);
    test::entryNamed(output, "Copy snapshot to source").action();
    EXPECT_TRUE(params.getSnapshotEnable(0));
}

// The menu action and completeSnapshotChoice work as a pair. The action settles which row is
// meant, and the second call brings only the file, so the action has to come first each time.
TEST_F(PopupMenus, SnapshotExportAndImportGoThroughTheChosenFile)
{
    // Declared first, so the folder is destroyed last, after everything that uses the file in it.
    test::ScopedTempFolder folder;
    auto& params = static_cast<LoudnessParams&>(engine());
    engine().setContourStandInLatency(0);
    engine().prepareToPlay(48000.0, 512, 2, 2);
    {
        // The lock covers just the store and ends with the block. A std::mutex cannot be locked
        // twice by one thread, so holding it during the export could hang the test.
        const std::lock_guard<std::mutex> lock(engine().getSnapshotMutex());
        const float bins[3] = {1.0f, 2.0f, 3.0f};
        engine().getSnapshots().storeChannel(3, 0, 3, bins, 2.0f, true);
    }
    const auto menu = test::readMenu(tab().createSnapshotsPopupMenu());
    const auto file = folder.get().getChildFile("output.xml");

    test::entryNamed(test::entryNamed(menu, "Snapshot: Output").submenu, "Export snapshot ...").action();
    EXPECT_TRUE(engine().completeSnapshotChoice(juce::URL(file), true).wasOk());
    // Fatal, because both the text check and the import below need the file.
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().contains("Snapshots"));

    // Switched off so that the import has a visible effect. The file was written from the Output
    // row and is read into Source, so a snapshot is not bound to the row it came from.
    params.setSnapshotEnable(0, false);
    test::entryNamed(test::entryNamed(menu, "Snapshot: Source").submenu, "Import snapshot ...").action();
    EXPECT_TRUE(engine().completeSnapshotChoice(juce::URL(file)).wasOk());
    EXPECT_TRUE(params.getSnapshotEnable(0)) << "the imported row is switched on";
}

TEST_F(PopupMenus, FftAndContourMenusInTheGainAndContourProducts)
{
    if constexpr (test::kLimiterProduct)
    {
        // The limiter product still has both builders, but they return menus without entries.
        EXPECT_TRUE(test::readMenu(tab().createFFTPopupMenu()).empty());
        EXPECT_TRUE(test::readMenu(tab().createContourPopupMenu()).empty());
        return;
    }
    engine().setInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE, 4);
    // Sizes are stored as positions, not as sample counts. Each step doubles 128, so 4 stands for
    // 128 * 16 = 2048 and 9 for 128 * 512 = 65536.
    engine().setInt(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE, 4);
    const auto fft = test::readMenu(tab().createFFTPopupMenu());
    EXPECT_EQ(test::textsOf(fft), (Texts{"FFT window type", "FFT window size"}));
    const auto& types = test::entryNamed(fft, "FFT window type").submenu;
    const auto& sizes = test::entryNamed(fft, "FFT window size").submenu;
    EXPECT_EQ(test::textsOf(types), (Texts{"Rect", "Hann", "Hamming", "Blackman", "Kaiser"}));
    EXPECT_EQ(test::textsOf(sizes),
              (Texts{"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"}));
    EXPECT_EQ(test::tickedOf(types), Texts{"Kaiser"});
    EXPECT_EQ(test::tickedOf(sizes), Texts{"2048"});
    test::entryNamed(sizes, "65536").action();
    EXPECT_EQ(engine().getInt(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE), 9);
    // Types count from "Rect" at 0, which makes "Hann" 1 and "Kaiser" 4.
    test::entryNamed(types, "Hann").action();
    EXPECT_EQ(engine().getInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE), 1);

    // Positions again: 2 is the third entry, "Inertial: dithered", and the click on the fourth
    // stores 3.
    engine().setInt(PLUGIN_PARAM_INT_BALLISTICS_TYPE, 2);
    const auto contour = test::readMenu(tab().createContourPopupMenu());
    EXPECT_EQ(test::textsOf(contour), Texts{"Ballistics type"});
    const auto& ballistics = test::entryNamed(contour, "Ballistics type").submenu;
    EXPECT_EQ(test::textsOf(ballistics),
              (Texts{"Natural: dithered", "Natural: direct", "Inertial: dithered", "Inertial: direct"}));
    EXPECT_EQ(test::tickedOf(ballistics), Texts{"Inertial: dithered"});
    test::entryNamed(ballistics, "Inertial: direct").action();
    EXPECT_EQ(engine().getInt(PLUGIN_PARAM_INT_BALLISTICS_TYPE), 3);
}

TEST_F(PopupMenus, TriggersShowTheirMenusAtTheMouse)
{
    // Pairs a trigger with whether this product has anything to show for it. The member pointer
    // lets one loop call all four.
    struct Case
    {
        const char* name;
        void (LoudnessGuiTab::*trigger)(juce::Component*);
        bool offered;
    };
    const Case cases[] = {{"visualizer", &LoudnessGuiTab::triggerVisualizerPopupMenu, true},
                          {"snapshots", &LoudnessGuiTab::triggerSnapshotsPopupMenu, true},
                          {"fft", &LoudnessGuiTab::triggerFFTPopupMenu, !test::kLimiterProduct},
                          {"contour", &LoudnessGuiTab::triggerContourPopupMenu, !test::kLimiterProduct}};
    // Gives the view a real size before any menu is asked for.
    rig->view->setBounds(0, 0, 800, 420);
    for (const auto& c : cases)
    {
        // The menu window is made at once; the menu itself waits for the user.
        (tab().*c.trigger)(nullptr);
        // dismissAllActiveMenus returns whether a menu was open, so one call both checks the
        // trigger and closes the menu before the next case. In the limiter product the FFT and
        // contour menus are empty, and their triggers must open nothing.
        EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), c.offered) << c.name;
        // Lets pending messages of the dismissed menu run, so they do not spill into the next
        // case.
        test::pumpMessages(30);
    }
}
} // namespace ryx
