// The shared controls that LoudnessGuiTab::setup creates, step by step.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessEditorView.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>

#include <mutex>

namespace ryx
{
namespace gui_tab_setup
{
/** The loudness type combo box's items: text and algorithm (item id = algorithm + 1). */
struct LoudnessTypeItem
{
    const char* text;
    // Algorithm number, which is a different numbering from the window type kept in the parameter.
    // LoudnessParams::getWindowType combines it with the link state to form that type.
    int algorithm;
};
// The order is only the display order, because ids come from the algorithm and not from the
// position. "True Peak" stands last but has algorithm 3 and so id 4. The added 1 keeps algorithm 0
// away from id 0, which JUCE reserves for no selection.
constexpr LoudnessTypeItem kLoudnessTypeItems[] = {
    {"LUFS Momentary", 0}, {"LUFS Short-Term", 1}, {"LUFS Integrated", 5}, {"RMS", 2},
    {"Peak", 4},           {"True Peak", 3},
};

/** The per-type limiter stages in the order of the stage tabs. */
constexpr int kLimiterStageOrder[] = {5, 1, 0, 2, 4, 3};

/** Whether a loudness type is one of the channel-linked ones (5 to 9 and 11). */
bool isLinkedType(int windowType) noexcept
{
    // Type 10 lies between the linked ones without being one, so the test cannot be shortened to 5
    // and above.
    return (windowType >= 5 && windowType <= 9) || windowType == 11;
}

/** The "renderBPP" option of a render-bits item id, and the item position of an option. */
int renderBitsOfItem(int id) noexcept
{
    // Ids 1, 2 and 3 stand for 8, 16 and 32 bits. An unknown id, including 0 for no selection,
    // falls back to 8.
    return id == 2 ? 16 : id == 3 ? 32 : 8;
}
int renderItemIndexOf(int bits) noexcept
{
    // Works with zero-based positions where renderBitsOfItem works with ids: 16 bits is position 1
    // here and id 2 there.
    return bits == 16 ? 1 : bits == 32 ? 2 : 0;
}

constexpr int kNoMatchScaleId = 4; // the "100%" item
} // namespace gui_tab_setup

void LoudnessGuiTab::setup()
{
    // Limiter builds never create the type box, the link button or the channel box here, so code
    // that uses them must cope with their absence, as selectedLoudnessAlgorithm does.
    if constexpr (!RyxProduct::limiterBuild)
    {
        setupLoudnessType();
        setupChannelLink();
        setupChannelIndex();
    }
    setupOutputType();
    createLogos();
    setupPageLimiting();
    setupPageLimiter();
    setupPageVisualization();
    setupPageTheme();
    setupPageSettings();
    // Only the gain product's tab has the mini-mode feature.
    [](auto& tab)
    {
        // The generic lambda makes this call depend on the type of tab, so the compiler drops it
        // unread when miniMode is false. In the plain method body it would be checked in all
        // products, including those whose tab has no such method.
        if constexpr (RyxProduct::miniMode)
            tab.setupPageMiniMode();
    }(*this);
}

// The combo box has the first word: id 6 matches the entry with algorithm 5 and returns 5. Without
// a box, a selection or a matching entry, the algorithm is derived from the engine's stored window
// type, or from type 0 when there is no engine.
int LoudnessGuiTab::selectedLoudnessAlgorithm() const
{
    const int id = loudnessTypeComboBox != nullptr ? loudnessTypeComboBox->getSelectedId() : 0;
    for (const auto& item : gui_tab_setup::kLoudnessTypeItems)
        if (item.algorithm + 1 == id)
            return item.algorithm;
    return LoudnessParams::getAlgorithmType(
        loudness != nullptr ? loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2) : 0);
}

void LoudnessGuiTab::setupLoudnessType()
{
    loudnessTypeComboBox = LoudnessGuiComponents::createComboBox();
    auto& box = *loudnessTypeComboBox;
    box.setTooltip("Loudness type used to calculate gain envelope. Channel linked types integrate the input "
                   "signal across all channels. Split processes each channel independently.");
    for (const auto& item : gui_tab_setup::kLoudnessTypeItems)
        box.addItem(item.text, item.algorithm + 1);
    box.onChange = [this]
    {
        if (loudness == nullptr)
            return;
        // The link state is read from the type still stored, before it is overwritten, so choosing
        // another algorithm keeps the channels linked or split as they were.
        const bool linked = gui_tab_setup::isLinkedType(loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
        loudness->setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2,
                         LoudnessParams::getWindowType(selectedLoudnessAlgorithm(), linked));
    };
    getMainViewComponent().addAndMakeVisible(box);
}

void LoudnessGuiTab::setupChannelLink()
{
    auto& button = getTextButton("<link_off>", "channelLink");
    channelLinkButton = &button;
    button.setTooltip("Enable/disable channel-link");
    button.onClick = [this]
    {
        if (loudness == nullptr)
            return;
        // Counterpart of the type box's handler: here the algorithm stays and the link state is
        // inverted. Both pack their result into the same parameter, which is why each must read
        // back the half it does not change.
        const bool linked = gui_tab_setup::isLinkedType(loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
        loudness->setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2,
                         LoudnessParams::getWindowType(selectedLoudnessAlgorithm(), !linked));
    };
}

void LoudnessGuiTab::setupChannelIndex()
{
    channelIndexComboBox = LoudnessGuiComponents::createComboBox();
    auto& box = *channelIndexComboBox;
    box.setTooltip("Channel index. Determines the index of the channel to visualize.");
    // The items are filled in before onChange is assigned, so filling them cannot write the
    // channel parameter.
    updateChannelIndexItems();
    box.onChange = [this]
    {
        // Item ids start at 1 and the parameter at 0, so the item with id 3 writes 2. With nothing
        // selected the id is 0 and -1 is written.
        if (loudness != nullptr && channelIndexComboBox != nullptr)
            loudness->setInt(PLUGIN_PARAM_INT_CHANNEL_INDEX, channelIndexComboBox->getSelectedId() - 1);
    };
    getMainViewComponent().addAndMakeVisible(box);
}

void LoudnessGuiTab::setupOutputType()
{
    auto& parent = getMainViewComponent();
    // The parent may be captured by reference because make is used only during this call. The
    // click handler inside outlives it and therefore copies the type.
    const auto make = [this, &parent](std::unique_ptr<juce::ToggleButton>& button, const char* text, int type)
    {
        button = std::make_unique<juce::ToggleButton>(text);
        button->setTooltip("Output type. Determines the type of output signal.");
        button->changeWidthToFitText();
        // Buttons of one group under the same parent switch each other off, so one output type is
        // marked at a time.
        button->setRadioGroupId(outputTypeRadioGroup, juce::dontSendNotification);
        button->onClick = [this, type]
        {
            if (loudness == nullptr)
                return;
            // "Bypass" and "Delta" toggle back to "Normal" when clicked while selected.
            const int current = loudness->getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE);
            // With "Bypass" active (1), clicking it again gives 0, while clicking "Delta" gives 2.
            // "Normal" has type 0 and is excluded from the toggle, so it writes 0 in either case.
            const int value = type != 0 && current == type ? 0 : type;
            loudness->setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, value);
            // JUCE leaves a radio button on when it is clicked a second time. Falling back to
            // "Normal" therefore needs the marks set explicitly, or "Bypass" would stay lit while
            // the parameter says 0.
            updateOutputTypeButtons(value);
        };
        parent.addAndMakeVisible(*button);
    };
    make(normalButton, "Normal", 0);
    make(bypassButton, "Bypass", 1);
    make(deltaButton, "Delta", 2);
}

void LoudnessGuiTab::setupPageLimiting()
{
    if (loudness == nullptr)
        return;
    // The reference serves this pass only. The click handlers go through the loudness member and
    // test it again, because they run later.
    auto& engine = *loudness;
    // Counts tabs, which is not the same as the algorithm number: algorithm 5 sits on tab 0 and
    // algorithm 3 on tab 5.
    int position = 0;
    for (const int algorithm : gui_tab_setup::kLimiterStageOrder)
    {
        const int linkParam = LoudnessParams::getChannelLinkParam(algorithm);
        const int thresholdParam = LoudnessParams::getThresholdLinkParam(algorithm);
        auto& link = getIconButton(juce::String::fromUTF8(PluginParams::getBoolParamLabel(linkParam)),
                                   "<link_off>", "channel");
        auto& threshold =
            getIconButton(juce::String::fromUTF8(PluginParams::getBoolParamLabel(thresholdParam)),
                          "<sync_disabled>", "threshold");

        if (guiComponents != nullptr)
        {
            // The unit depends on the window type, so the algorithm is first converted, using its
            // unlinked variant. Threshold and ceiling share this unit, while the attack slider
            // below is a time in milliseconds.
            const juce::String unit =
                LoudnessParams::getWindowTypeUnit(LoudnessParams::getWindowType(algorithm, false));
            for (const int param : {LoudnessParams::getLimiterThresholdParam(algorithm),
                                    LoudnessParams::getLimiterCeilingParam(algorithm)})
                if (auto* slider = guiComponents->getFloatControl(param))
                    slider->setTextValueSuffix(unit);
            if (auto* slider =
                    guiComponents->getFloatControl(LoudnessParams::getLimiterAttackParam(algorithm)))
                slider->setTextValueSuffix(unitMs);
        }

        for (const auto& [button, param] :
             {std::pair(&link, linkParam), std::pair(&threshold, thresholdParam)})
        {
            button->setTooltip(juce::String::fromUTF8(PluginParams::getBoolParamDescription(param)));
            // The init-capture copies the parameter number. A structured binding cannot be
            // captured directly before C++20, and the copy also outlives the loop. The handler
            // flips the parameter and does not touch the icon.
            button->onClick = [this, param = param]
            {
                if (loudness != nullptr)
                    loudness->setBool(param, !loudness->getBool(param));
            };
        }
        // Gives both icons their starting state from the engine, since the buttons were requested
        // with the "off" icons.
        setIconText(link, engine.getBool(linkParam) ? "<link>" : "<link_off>");
        setIconText(threshold, engine.getBool(thresholdParam) ? "<sync>" : "<sync_disabled>");

        // A later enabled stage overrides an earlier one: with algorithms 5 and 4 enabled, tab 0
        // is chosen first and tab 4 remains. If no stage is enabled, the tab index is left alone.
        if (engine.getEnable(algorithm))
            if (auto* mainView = getMainView())
                mainView->setLimiterTabIndex(position, false);
        ++position;
    }
}

void LoudnessGuiTab::setupPageLimiter()
{
    auto& button = getIconButton("Threshold link", "<sync_disabled>", "");
    button.setTooltip("Threshold-link. If enabled, limiter threshold+ceiling will be linked.");
    button.onClick = [this]
    {
        if (loudness != nullptr)
            loudness->setThresholdLink(!loudness->getThresholdLink());
    };
    // Without an engine the link counts as off. The && binds tighter than the conditional
    // operator, so both tests together pick the icon.
    setIconText(button, loudness != nullptr && loudness->getThresholdLink() ? "<sync>" : "<sync_disabled>");
}

void LoudnessGuiTab::setupPageVisualization()
{
    auto* mainView = getMainView();
    if (mainView == nullptr || mainView->getOwnControls().bitsPerPixel == nullptr)
        return;
    auto& box = *mainView->getOwnControls().bitsPerPixel;
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL, box);
    // View and box are looked up again on each change instead of being captured, so the handler
    // does nothing if they are no longer there.
    box.onChange = [this]
    {
        auto* view = getMainView();
        auto* bitsBox = view != nullptr ? view->getOwnControls().bitsPerPixel : nullptr;
        if (bitsBox == nullptr)
            return;
        {
            // The inner block ends the lock before the page is refreshed, so page code that reads
            // the global options can take the mutex itself.
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            PluginGlobalOptions::get().renderBPP = gui_tab_setup::renderBitsOfItem(bitsBox->getSelectedId());
        }
        view->refreshPage();
    };
    mainView->getView().addAndMakeVisible(box);
    int bits = 8;
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        bits = PluginGlobalOptions::get().renderBPP;
    }
    // Selected without notification, so showing the stored depth does not write it back and
    // refresh the page during setup.
    box.setSelectedItemIndex(gui_tab_setup::renderItemIndexOf(bits), juce::dontSendNotification);
}

void LoudnessGuiTab::setupPageTheme()
{
    auto& button = getTextButton("<edit>", "theme");
    button.setTooltip("Open Preset Manager");
    button.onClick = [this]
    {
        if (auto* mainView = getMainView())
            mainView->openPresetManager(1);
    };
}

void LoudnessGuiTab::setupPageSettings()
{
    auto* mainView = getMainView();
    if (mainView == nullptr)
        return;
    const auto controls = mainView->getOwnControls();
    if (auto* toggle = controls.velocitySensitive)
    {
        LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL, *toggle);
        toggle->setTooltip("Enable/disable velocity-sensitive knobs, saved with user scope");
        // JUCE calls onStateChange for hovering and pressing as well as for toggling. The handler
        // can therefore run with an unchanged value, and whatever is added to it must tolerate
        // repetition.
        toggle->onStateChange = [this, toggle]
        {
            const bool on = toggle->getToggleState();
            // Stays locked to the end of the handler, including the slider loop, so nothing in
            // that loop may lock the global options.
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            PluginGlobalOptions::get().velocitySensitiveKnobs = on;
            if (guiComponents == nullptr)
                return;
            // Walks all float slots, skipping those without a slider. The style test limits the
            // change to rotary knobs, so linear sliders keep their drag behaviour.
            for (int slot = 0; slot < kPluginParamFloatCount; ++slot)
                if (auto* slider = guiComponents->getFloatControl(slot);
                    slider != nullptr &&
                    slider->getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag)
                    slider->setVelocityBasedMode(on);
        };
    }
    if (auto* box = controls.uiScale)
        bindScaleComboBox(*box, false);
    if (auto* box = controls.axisScale)
        bindScaleComboBox(*box, true);
}

void LoudnessGuiTab::bindScaleComboBox(juce::ComboBox& box, bool axis)
{
    LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL, box);
    juce::String stored;
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        const auto& options = PluginGlobalOptions::get();
        // Copied under the lock, so the search through the items below can run without it.
        stored = axis ? options.scaleFactorAxis : options.scaleFactor;
    }
    int id = gui_tab_setup::kNoMatchScaleId;
    // Finds the first item whose text contains the stored one. Because a part of the text is
    // enough, "50%" would also match "150%" if that came earlier, so item order matters. The id is
    // taken as position + 1, which requires ids numbered from 1 in item order.
    for (int index = 0; index < box.getNumItems(); ++index)
        if (box.getItemText(index).contains(stored))
        {
            id = index + 1;
            break;
        }
    box.setSelectedId(id, juce::dontSendNotification);

    // Capturing the box by reference is sound because the handler is a member of that same box and
    // goes away with it. The selection above is made silently, so binding does not trigger a save
    // or a rescale.
    box.onChange = [this, &box, axis]
    {
        // The item's text is stored, not its id, which is what the search above relies on when the
        // box is bound again.
        const auto text = box.getSelectedId() != 0 ? box.getText() : juce::String();
        {
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            auto& options = PluginGlobalOptions::get();
            (axis ? options.scaleFactorAxis : options.scaleFactor) = text;
        }
        // Saving and rescaling come after the new text is stored and the lock is released, so both
        // can read the options under their own lock.
        if (loudness != nullptr)
            loudness->save();
        if (auto* editorView = LoudnessEditorView::of(editor))
            editorView->applyScale(-1, -1);
    };
}
} // namespace ryx
