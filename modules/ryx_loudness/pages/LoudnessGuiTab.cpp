/*
 * Builds and refreshes the controls that tab pages share: logos, timer and reset buttons, slider
 * popups, the output-type buttons, the channel list and the lookahead slider. The engine,
 * processor, main view and control registry can each be missing, and the functions then do
 * nothing, disable the control or use the tab itself as the parent. A timer button lends a slider
 * and its label to a popup menu, which hands them back when it closes. Updates of the output-type
 * buttons and the channel list send no notification, so showing a stored value does not count as a
 * user's choice.
 */
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginResources.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <algorithm>
#include <mutex>
#include <type_traits>

namespace ryx
{
namespace gui_tab
{
constexpr float kLogoAlpha = 0.6f;

/** The first of the named embedded images that decodes; an invalid image when none does. */
juce::Image decodeEmbedded(std::initializer_list<const char*> names)
{
    for (const auto* name : names)
    {
        // A name that is not embedded, or whose data does not decode, is passed over, so later
        // names serve as fallbacks.
        const auto resource = PluginResources::find(name);
        if (!resource.exists())
            continue;
        auto image = juce::ImageFileFormat::loadFrom(resource.data, static_cast<size_t>(resource.size));
        if (image.isValid())
            return image;
    }
    return {};
}

juce::Image productLogoImage()
{
    return decodeEmbedded({"logo_png", "logo_indexed_png"});
}

// The parent shows the component but does not own it; the returned pointer does, and dropping it
// removes the image from the view.
std::unique_ptr<juce::ImageComponent> makeImageComponent(const juce::Image& image, juce::Component& parent)
{
    auto component = std::make_unique<juce::ImageComponent>();
    component->setImage(image, juce::RectanglePlacement::centred);
    component->setAlpha(kLogoAlpha);
    parent.addAndMakeVisible(*component);
    return component;
}
} // namespace gui_tab

LoudnessGuiTab::LoudnessGuiTab()
{
    // Only the limiter build needs the timer; in the others this branch is compiled away.
    if constexpr (RyxProduct::limiterBuild)
        startTimer(timerPeriodMs);
}

LoudnessGuiTab::~LoudnessGuiTab()
{
    // Stopped first so that no timer callback meets half-destroyed controls. In builds that never
    // started the timer this does nothing.
    stopTimer();
    // Released in the destructor's body, so these controls are gone before any remaining member is
    // destroyed.
    channelIndexComboBox.reset();
    loudnessTypeComboBox.reset();
    deltaButton.reset();
    bypassButton.reset();
    normalButton.reset();
    asioBadge.reset();
    vstBadge.reset();
    productLogo.reset();
}

void LoudnessGuiTab::managerAttached(LoudnessInterfaceManager* manager)
{
    // The cache is an observer in its own right and a member of this tab, so it is attached along
    // with the tab.
    if (manager != nullptr)
        manager->attachObserver(&flexBoxCache);
}

void LoudnessGuiTab::managerDetached(LoudnessInterfaceManager* manager)
{
    // Must mirror the attach, or the manager would be left with an observer that dies with this
    // tab.
    if (manager != nullptr)
        manager->detachObserver(&flexBoxCache);
}

juce::Component& LoudnessGuiTab::getMainViewComponent()
{
    // Without a main view the tab itself is the parent, so callers get a valid component in either
    // case.
    if (auto* mainView = getMainView())
        return mainView->getView();
    return *this;
}

void LoudnessGuiTab::refreshMainViewPage()
{
    if (auto* mainView = getMainView())
        mainView->refreshPage();
}

void LoudnessGuiTab::resetSpectrumPeakHoldOf(Loudness* engine)
{
    if (engine == nullptr)
        return;
    // The lock is held until the function returns and so covers the reset itself.
    const std::lock_guard<std::mutex> lock(engine->getHistoryMutex());
    // Only the spectrum history (gain and contour products) has a spectrum peak hold.
    [](auto& history)
    {
        // The generic lambda is what lets the compiler discard this branch: in a plain function
        // the call would have to compile for the limiter history too.
        if constexpr (!std::is_same_v<std::decay_t<decltype(history)>, LoudnessLimiterHistory>)
            history.resetSpectrumPeakHold();
    }(engine->getHistory());
}

//==================================================================================================
void LoudnessGuiTab::createLogos()
{
    auto& parent = getMainViewComponent();
    productLogo = gui_tab::makeImageComponent(gui_tab::productLogoImage(), parent);
    // Both badges are cleared first, so a repeated call leaves at most one, matching the current
    // wrapper.
    vstBadge.reset();
    asioBadge.reset();
    // Without a processor the wrapper is undefined, which rules out the VST badge and leaves the
    // standalone test to decide.
    const auto wrapper =
        processor != nullptr ? processor->wrapperType : juce::AudioProcessor::wrapperType_Undefined;
    if (wrapper == juce::AudioProcessor::wrapperType_VST || wrapper == juce::AudioProcessor::wrapperType_VST3)
        vstBadge = gui_tab::makeImageComponent(gui_tab::decodeEmbedded({"vst_badge_png"}), parent);
    else if (isStandaloneProgram())
        asioBadge = gui_tab::makeImageComponent(gui_tab::decodeEmbedded({"asio_badge_png"}), parent);
}

void LoudnessGuiTab::reloadProductLogo()
{
    // Swaps the picture alone; the component keeps its place, parent and opacity.
    if (productLogo != nullptr)
        productLogo->setImage(gui_tab::productLogoImage(), juce::RectanglePlacement::centred);
}

void LoudnessGuiTab::setupWindowDuration(juce::FlexBox& row, int algorithm)
{
    struct WindowButton
    {
        const char* suffix;
        const char* tooltip;
        int parameter;
    };
    // Indexed by the algorithm. Entries 1 and 2 share a suffix and differ in tooltip and
    // parameter, which are therefore set on the button at each call.
    static constexpr WindowButton buttons[3] = {
        {"momentaryTimer", "Set momentary window duration", PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS},
        {"rmsTimer", "Set short-term window duration", PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS},
        {"rmsTimer", "Set RMS window duration", PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS},
    };
    // Any other algorithm has no window to set, and the row gets neither spacer nor button.
    if (algorithm < 0 || algorithm > 2)
        return;
    const auto& entry = buttons[algorithm];
    auto& button = getTextButton("<timer>", entry.suffix);
    button.setTooltip(entry.tooltip);
    const int parameter = entry.parameter;
    button.onClick = [this, parameter, &button]
    {
        // The slider is looked up at the click and not when the row is built, so a registry that
        // arrives later is found, and a click without one does nothing.
        auto* slider = guiComponents != nullptr ? guiComponents->getFloatControl(parameter) : nullptr;
        if (slider != nullptr)
            showSliderPopup(*slider,
                            getLabel(juce::String::fromUTF8(PluginParams::getFloatParamLabel(parameter))),
                            unitMs, &button);
    };
    // Evaluated when the row is built: the button needs an engine whose optimization state is 0.
    button.setEnabled(loudness != nullptr && loudness->getOptimizationState() == 0);
    // A 5 px spacer and a 60 px button, so the entry takes 65 px of the row.
    row.items.add(juce::FlexItem().withWidth(5.0f).withHeight(rowItemHeight));
    row.items.add(juce::FlexItem(button).withWidth(60.0f).withHeight(rowItemHeight));
}

void LoudnessGuiTab::setupIntegratedResetButton(juce::FlexBox& row)
{
    auto& button = getTextButton("<reset>", "integratedReset");
    button.setTooltip("Reset integrated loudness");
    button.setEnabled(loudness != nullptr && loudness->getOptimizationState() == 0);
    button.onClick = [this]
    {
        // The main view is also looked up at the click; without one the click has no effect.
        if (auto* mainView = getMainView())
            mainView->resetIntegrated();
    };
    row.items.add(juce::FlexItem().withWidth(5.0f).withHeight(rowItemHeight));
    row.items.add(juce::FlexItem(button).withWidth(60.0f).withHeight(rowItemHeight));
}

void LoudnessGuiTab::showSliderPopup(juce::Slider& slider, juce::Label& label, const juce::String& suffix,
                                     juce::Component* target)
{
    LoudnessGuiLookAndFeel::reapply(lookAndFeelManager, slider);
    slider.setTextValueSuffix(suffix);

    // The menu takes both components into its items; they go back to their parents when it
    // closes, so the pages still find them there.
    using Safe = juce::Component::SafePointer<juce::Component>;
    // The menu is asynchronous, so components and parents may be deleted while it is open; the
    // safe pointers then turn null. The parents are noted now because adding the items changes
    // them.
    const Safe labelRef(&label), sliderRef(&slider);
    const Safe labelParent(label.getParentComponent()), sliderParent(slider.getParentComponent());

    juce::PopupMenu menu;
    // The final false keeps a click on the item from choosing it, so the slider can be dragged
    // while the menu stays open.
    menu.addCustomItem(1, label, 0, 0, false);
    menu.addCustomItem(2, slider, 0, 0, false);
    menu.showMenuAsync(getPopupMenuOptions(target),
                       [labelRef, sliderRef, labelParent, sliderParent](int)
                       {
                           // Label and slider are handed back independently. One that was deleted,
                           // had no parent, or is already back is skipped, and addChildComponent
                           // leaves its visibility as it is.
                           for (const auto& [child, parent] :
                                {std::pair(labelRef, labelParent), std::pair(sliderRef, sliderParent)})
                               if (child != nullptr && parent != nullptr &&
                                   child->getParentComponent() != parent)
                                   parent->addChildComponent(child.getComponent());
                       });
}

juce::PopupMenu::Options LoudnessGuiTab::getPopupMenuOptions(juce::Component* target)
{
    juce::PopupMenu::Options options;
    juce::Component* parent = nullptr;
    if (target != nullptr)
    {
        options = options.withTargetComponent(target);
        // The menu is placed inside the nearest component manager above the target, else in the
        // target's direct parent, else in this tab.
        parent = target->findParentComponentOfClass<LoudnessGuiComponentManager>();
        if (parent == nullptr)
            parent = target->getParentComponent();
    }
    else
    {
        options = options.withMousePosition();
    }
    if (parent == nullptr)
        parent = this;
    return options.withParentComponent(parent);
}

void LoudnessGuiTab::setIconText(juce::Button& button, const juce::String& iconTag)
{
    button.setButtonText(getIconText(iconTag));
}

juce::ToggleButton* LoudnessGuiTab::getOutputTypeButton(int type) const noexcept
{
    switch (type)
    {
        case 0:
            return normalButton.get();
        case 1:
            return bypassButton.get();
        case 2:
            return deltaButton.get();
        default:
            return nullptr;
    }
}

void LoudnessGuiTab::updateOutputTypeButtons(int type)
{
    // The three buttons act as one group, so nothing is set until all of them exist.
    if (normalButton == nullptr || bypassButton == nullptr || deltaButton == nullptr)
        return;
    // A type outside 0 to 2 switches all three off.
    normalButton->setToggleState(type == 0, juce::dontSendNotification);
    bypassButton->setToggleState(type == 1, juce::dontSendNotification);
    deltaButton->setToggleState(type == 2, juce::dontSendNotification);
}

void LoudnessGuiTab::updateChannelIndexItems()
{
    if (channelIndexComboBox == nullptr || loudness == nullptr)
        return;
    auto& box = *channelIndexComboBox;
    box.clear(juce::dontSendNotification);
    const auto types = loudness->getChannelTypes();
    // The smaller count wins, so a type list shorter than the channel count is never read past its
    // end.
    const int count = std::min(loudness->getInputChannelCount(), types.size());
    for (int channel = 0; channel < count; ++channel)
    {
        const auto type = static_cast<juce::AudioChannelSet::ChannelType>(types[channel]);
        auto name = type != juce::AudioChannelSet::unknown ? juce::AudioChannelSet::getChannelTypeName(type)
                                                           : juce::String();
        // Channels of unknown type, or without a name, are numbered from 1.
        if (name.isEmpty())
            name = juce::String(channel + 1);
        // Ids start at 1 because JUCE reserves 0 for no selection.
        box.addItem(name, channel + 1);
    }
    // A stored index past the end selects the last channel: index 5 with two channels gives min(5,
    // 1) + 1 = 2. Without channels the id becomes 0 and nothing is selected.
    box.setSelectedId(std::min(loudness->getInt(PLUGIN_PARAM_INT_CHANNEL_INDEX), count - 1) + 1,
                      juce::dontSendNotification);
}

void LoudnessGuiTab::updateLookaheadSlider()
{
    if (processor == nullptr || loudness == nullptr || guiComponents == nullptr)
        return;
    auto* parameter = processor->getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    auto* slider = guiComponents->getFloatControl(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2);
    if (parameter == nullptr || slider == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // The range goes in before the value, since a new range clamps the value the slider holds. A
    // reversed range collapses to its start.
    slider->setRange(range.start, std::max(range.end, range.start), range.interval);
    // With an attachment, the attachment sends the parameter's value again; without one the slider
    // is set directly and silently.
    if (auto* attachment = guiComponents->getFloatAttachment(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2))
        attachment->sendInitialUpdate();
    else
        slider->setValue(parameter->get(), juce::dontSendNotification);
    // Both a nonzero lookahead mode and a nonzero budget are needed for the slider to be usable.
    slider->setEnabled(loudness->getInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2) != 0 &&
                       loudness->getLookaheadBudget() != 0);
    slider->setTextValueSuffix(unitMs);
}
} // namespace ryx
