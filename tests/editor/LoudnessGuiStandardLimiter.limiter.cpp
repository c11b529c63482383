// The limiter product's main view: every application of the changed parameters first links the
// ceilings of stages whose threshold link is on to their thresholds.

#include "editor/EditorTestSupport.h"

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::EditorTest;
} // namespace

TEST_F(EditorTest, ApplyingChangesRelinksTheCeilingsOfLinkedStages)
{
    test::EditorRig rig(false);
    auto& editor = rig.open(false);
    test::pump();
    auto& engine = rig.engine();
    auto& view = editor.getGui()->getMainView();
    const int linked = LOUDNESS_ALGORITHM_SHORT_TERM;
    const int unlinked = LOUDNESS_ALGORITHM_MOMENTARY;
    engine.setBool(LoudnessParams::getThresholdLinkParam(linked), true);
    engine.setBool(LoudnessParams::getThresholdLinkParam(unlinked), false);
    for (const int algorithm : {linked, unlinked})
    {
        engine.setFloat(LoudnessParams::getLimiterThresholdParam(algorithm), -20.0f);
        engine.setFloat(LoudnessParams::getLimiterCeilingParam(algorithm), -12.0f);
    }
    ASSERT_FLOAT_EQ(engine.getFloat(LoudnessParams::getLimiterCeilingParam(linked)), -12.0f);

    view.applyDirtyParameters();
    EXPECT_FLOAT_EQ(engine.getFloat(LoudnessParams::getLimiterCeilingParam(linked)), -20.0f);
    EXPECT_FLOAT_EQ(engine.getFloat(LoudnessParams::getLimiterCeilingParam(unlinked)), -12.0f);
    test::pump();
    // The control shows the linked value once the change it caused is applied.
    if (auto* slider = view.m_components.getFloatControl(LoudnessParams::getLimiterCeilingParam(linked));
        slider != nullptr && rig.processor->hasFloatParameter(LoudnessParams::getLimiterCeilingParam(linked)))
    {
        EXPECT_NEAR(slider->getValue(), -20.0, 0.05);
    }
}
} // namespace ryx
