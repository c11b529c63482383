// The compensation controls of the limiter product's main page: the one-button cycle of
// learning (Learn, Lock, Reset) and the tab timer that keeps the controls in step with
// parameter changes from elsewhere (host automation) while the page is shown.

#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/pages/LoudnessDragSnapSlider.h>
#include <ryx_loudness/pages/LoudnessGuiComponents.h>

namespace ryx
{
namespace gui_tab_compensation
{
/** The tab's limiter work of a timer tick, compiled only where the tab has the feature. */
template <class Tab> void layoutChipOverlayOf(Tab& tab)
{
    if constexpr (pluginHasFeature<Tab, LoudnessGuiTabLimiterFeature<Tab>>)
        static_cast<LoudnessGuiTabLimiterFeature<Tab>&>(tab).layoutLimiterChipOverlay();
    else
        (void)tab;
}
} // namespace gui_tab_compensation

void LoudnessGuiTab::syncCompensationActionButton(juce::TextButton& button)
{
    button.setClickingTogglesState(false);
    const bool learning = loudness != nullptr && loudness->getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN);
    const bool stored =
        loudness != nullptr &&
        !LoudnessParams::equalUI(loudness->getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.0f);
    if (learning)
    {
        button.setButtonText("Lock");
        button.setTooltip("Lock and store the current learned Limiter compensation");
    }
    else if (!stored)
    {
        button.setButtonText("Learn");
        button.setTooltip("Start learning compensation from the selected output measurement mode");
    }
    else
    {
        button.setButtonText("Reset");
        button.setTooltip("Reset stored Limiter compensation to 0.00 dB");
    }
    button.getProperties().set("levelerCompensationAction", true);
    button.getProperties().set("levelerCompensationActionActive", learning || stored);
    button.onClick = [this, &button]
    {
        if (loudness != nullptr)
        {
            if (loudness->getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN))
                loudness->setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false);
            else if (LoudnessParams::equalUI(
                         loudness->getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.0f))
                loudness->setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, true);
            else
                loudness->setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
        }
        syncCompensationActionButton(button);
    };
    button.repaint();
}

void LoudnessGuiTab::timerCallback()
{
    if constexpr (!RyxProduct::limiterBuild)
        return;
    if (getCurrentPageId() != pageMainLimiter)
        return;
    gui_tab_compensation::layoutChipOverlayOf(*this);
    if (auto* gain = getFloatControlOf(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB))
    {
        gain->updateText();
        gain->setEnabled(loudness == nullptr || !loudness->getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN));
    }
    syncCompensationActionButton(getTextButton("Learn", "limiterCompensationAction"));
}
} // namespace ryx
