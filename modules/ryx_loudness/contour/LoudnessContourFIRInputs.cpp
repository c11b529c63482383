/*
 * Fills the parameter part of the filter's input record from the parameter store, so that the
 * filter can read plain fields. Values are taken over without clamping or unit conversion: a
 * contour weight of 50 percent is stored as 50.
 */
#include <ryx_loudness/contour/LoudnessContourFIRInputs.h>
#include <ryx_loudness/framework/PluginParams.h>

namespace ryx
{
// The calibration offset, look-ahead loudness, block identity, calibration signals and `hopSize`
// are left as they are, so a refresh of the parameters does not disturb the engine's state.
void LoudnessContourFIRInputs::readParameters(const PluginParams& p, int attack, int release) noexcept
{
    referenceSPL = p.getFloat(PLUGIN_PARAM_FLOAT_REFERENCE_SPL);
    targetSPL = p.getFloat(PLUGIN_PARAM_FLOAT_TARGET_SPL);
    contourWeight = p.getFloat(PLUGIN_PARAM_FLOAT_CONTOUR_WEIGHT);
    outputGain = p.getFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2);
    quelvano = p.getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
    quelvanoMin = p.getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MIN);
    quelvanoMax = p.getFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MAX);
    referenceOffsetMin = p.getFloat(PLUGIN_PARAM_FLOAT_REFERENCE_OFFSET_MIN);
    referenceOffsetMax = p.getFloat(PLUGIN_PARAM_FLOAT_REFERENCE_OFFSET_MAX);
    ditherStrength = p.getFloat(PLUGIN_PARAM_FLOAT_DITHER_STRENGTH);
    calibrationOffsetParam = p.getFloat(PLUGIN_PARAM_FLOAT_CALIBRATION_OFFSET);
    phaseMode = p.getInt(PLUGIN_PARAM_INT_PHASE_MODE);
    splContourType = p.getInt(PLUGIN_PARAM_INT_SPL_CONTOUR_TYPE);
    loudnessContourType = p.getInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE);
    loudnessType = p.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    ballisticsType = p.getInt(PLUGIN_PARAM_INT_BALLISTICS_TYPE);
    quelvanoMode = p.getInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2);
    calibrationSignalType = p.getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);
    adaptiveSPL = p.getBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL);
    enableMakeupGain = p.getBool(PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN);
    playCalibrationSignal = p.getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL);
    // Both times arrive as arguments, already in samples, and are not looked up in `p`.
    attackSamples = attack;
    releaseSamples = release;
}
} // namespace ryx
