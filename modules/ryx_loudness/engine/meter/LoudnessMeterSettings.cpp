/*
 * Turns a loudness type into a bit mask of meter kinds, and copies the meter settings from the
 * parameter store into one bank through its setters. The mask is only returned here, not applied.
 */
#include <ryx_loudness/engine/meter/LoudnessMeterSettings.h>

#include <ryx_loudness/engine/meter/LoudnessMeter.h>
#include <ryx_loudness/framework/LoudnessParams.h>

namespace ryx
{
int meterKindMask(int loudnessType) noexcept
{
    if (loudnessType == 12)
        return 4095;
    // Type 3 gives 1 << 3 = 8. The range test keeps the shift defined, and a type outside 0 to 12
    // selects no kind.
    return loudnessType >= 0 && loudnessType < 12 ? (1 << loudnessType) : 0;
}

void applyMeterSettings(const LoudnessParams& params, LoudnessMeter& meter)
{
    meter.setWeightingIndex(params.getInt(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2));
    meter.setRmsWindowMs(params.getFloat(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS));
    meter.setMomentaryWindowMs(params.getFloat(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS));
    meter.setShortTermWindowMs(params.getFloat(PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS));
    meter.setAdaptiveType(params.getInt(PLUGIN_PARAM_INT_ADAPTIVE_TYPE));
    meter.setAdaptiveEdges(params.getAdaptiveEdges());
    meter.setAdaptiveThreshold(params.getFloat(PLUGIN_PARAM_FLOAT_ADAPTIVE_THRESHOLD));
}
} // namespace ryx
