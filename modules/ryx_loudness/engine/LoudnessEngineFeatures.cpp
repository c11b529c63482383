/*
 * Learns a gain that brings the output to a target loudness, and copies the contour filter's
 * response curves for display. While learning is on, the update step keeps a live delta in
 * `learnState` and leaves the gain parameter alone; the change handlers start a run, or write the
 * learnt delta to the parameter when learning ends. The step and the handlers share `learnState`,
 * so the handlers' copies of mode and switch must change only in the handlers. The curve copy is
 * separate and works under two engine locks.
 */
#include <ryx_loudness/engine/LoudnessEngineFeatures.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <algorithm>
#include <cmath>

namespace ryx
{

// Returns true only when a new delta was stored. With learning off, no finite loudness or too
// small a change, the previous delta stays in effect.
bool LoudnessLimiterCompensationFeature::updateCompensationGainDeltaDb(const LoudnessParams& params,
                                                                       const LoudnessMeter& outputBank)
{
    // The step reads mode and switch but leaves the learn state's copies to the handlers: a hop
    // that ran between a parameter's change and its handler would otherwise make the handler
    // see no change (and skip the commit of the learnt gain, or the restart of a run).
    if (!params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN))
        return false;

    const bool accumulated = params.getInt(PLUGIN_PARAM_INT_COMPENSATION_MODE) == 0;
    // Minus infinity stands for "nothing measured" and is caught by the finite test further down.
    float measured = -std::numeric_limits<float>::infinity();
    if (params.getBool(PLUGIN_PARAM_BOOL_CHANNEL_LINK_INTEGRATED))
        measured = outputBank.getValue(-1, LOUDNESS_WINDOW_INTEGRATED_LINKED, accumulated);
    else
    {
        // Without linking, the plain mean of the channels' dB values is used. Channels without a
        // finite value are left out, so -14, -inf and -16 give -15 instead of minus infinity.
        double sum = 0.0;
        int count = 0;
        for (int channel = 0; channel < std::max(1, outputBank.getNumChannels()); ++channel)
        {
            // With an empty bank the loop still enters once, and this leaves it before a channel
            // that does not exist is read.
            if (channel >= outputBank.getNumChannels())
                break;
            const float value = outputBank.getValue(channel, LOUDNESS_WINDOW_INTEGRATED, accumulated);
            if (std::isfinite(value))
            {
                sum += value;
                ++count;
            }
        }
        if (count > 0)
            measured = static_cast<float>(sum / count);
    }
    const float target = params.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS);
    if (!std::isfinite(measured) || !std::isfinite(target))
        return false;

    // A target of -14 and a measured -17.5 ask for +3.5 dB, limited to maxDeltaDb either way.
    const float delta = std::clamp(target - measured, -maxDeltaDb, maxDeltaDb);
    // The comparison is with the last stored delta, not the last computed one, so a slow drift
    // still gets through once it adds up to the resolution.
    if (delta == learnState.liveGainDeltaDb ||
        std::abs(delta - learnState.liveGainDeltaDb) < deltaResolutionDb)
        return false;
    learnState.liveGainDeltaDb = delta;
    learnState.gainInEffectDb = delta;
    return true;
}

float LoudnessLimiterCompensationFeature::resolveCompensationGainDeltaDb(const LoudnessParams& params) const
{
    // The live delta takes precedence during a run because the parameter is not written until
    // learning ends.
    return params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN)
               ? learnState.liveGainDeltaDb.load()
               : params.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
}

float LoudnessLimiterCompensationFeature::getDisplayedGainDeltaDb(const LoudnessParams& params) const
{
    return params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN) ? learnState.gainInEffectDb.load()
                                                                : resolveCompensationGainDeltaDb(params);
}

void LoudnessLimiterCompensationFeature::startLearning()
{
    // A run starts from 0 dB, not from the previous result. The run number tells a restart apart
    // even if learning was already enabled.
    learnState.learnEnabled = true;
    learnState.liveGainDeltaDb = 0.0f;
    learnState.gainInEffectDb = 0.0f;
    ++learnState.learnRun;
}

void LoudnessLimiterCompensationFeature::compensationLearnChanged(LoudnessParams& params)
{
    if (params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN))
    {
        // Remembered here so that `compensationModeChanged` does not take the mode this run began
        // with for a change and restart it.
        learnState.compensationMode = params.getInt(PLUGIN_PARAM_INT_COMPENSATION_MODE);
        startLearning();
        return;
    }
    // Read once, so the value compared is also the value written, even if the update step stores a
    // new delta meanwhile.
    const float live = learnState.liveGainDeltaDb;
    const float stored = params.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
    // Commits only if a run was active. NaN on either side must be tested separately, since a
    // comparison with it is false and would skip the write.
    if (learnState.learnEnabled &&
        (std::isnan(live) || std::isnan(stored) || std::abs(live - stored) >= deltaResolutionDb))
        params.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, live);
    // Read from the parameter after the commit, so the displayed gain matches what the store now
    // holds.
    learnState.gainInEffectDb = params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN)
                                    ? learnState.liveGainDeltaDb.load()
                                    : params.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB);
    learnState.compensationMode = params.getInt(PLUGIN_PARAM_INT_COMPENSATION_MODE);
    // Must follow the commit above, which needs the old value; clearing it earlier would drop the
    // learnt gain.
    learnState.learnEnabled = params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN);
}

void LoudnessLimiterCompensationFeature::compensationModeChanged(LoudnessParams& params)
{
    const int mode = params.getInt(PLUGIN_PARAM_INT_COMPENSATION_MODE);
    // A delta learnt in one mode does not carry over to the other, so a real change during
    // learning starts a new run. A call without a change must not reset the delta.
    if (mode != learnState.compensationMode)
    {
        learnState.compensationMode = mode;
        if (params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN))
            startLearning();
        else
            learnState.learnEnabled = false;
        return;
    }
    learnState.compensationMode = mode;
    learnState.learnEnabled = params.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN);
}

//==================================================================================================
void LoudnessContourFrequencyResponseFeature::copyContourCurves()
{
    // Compiled only where the engine has the feature (host() names the engine).
    if constexpr (pluginHasFeature<Loudness, LoudnessContourFrequencyResponseFeature>)
    {
        auto& engine = host();
        // The DSP mutex guards the filter and the prepared channel count. It is taken before the
        // history mutex, and code that needs both must keep this order to avoid a deadlock.
        const std::lock_guard<std::mutex> dspLock(engine.getDspMutex());
        auto& dsp = engine.getDspState();
        LoudnessContour* contour = dsp.contour.get();
        const int points = contour != nullptr ? contour->getResponseLength() : 0;
        if (points <= 0)
            return;

        const std::lock_guard<std::mutex> historyLock(engine.getHistoryMutex());
        // The smaller count keeps the channel index valid for both the prepared format and the
        // filter.
        const int channels = std::min(dsp.preparedInputChannels, contour->getNumChannels());
        if (static_cast<int>(contourCurves.size()) < channels)
            contourCurves.resize(static_cast<std::size_t>(channels));
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& curve = contourCurves[static_cast<std::size_t>(channel)];
            // Asked before the size test, so it runs for each channel, even one that is copied
            // because of its size alone.
            const bool changed = contour->consumeResponseChanged(channel);
            // A curve of another length is copied even without a reported change, for example one
            // just added by the resize above.
            if (!changed && static_cast<int>(curve.size()) == points)
                continue;
            // Copies the points, so readers of the curve do not depend on the filter's buffer
            // after the locks are released. A null response keeps the old curve.
            if (const float* response = contour->getResponse(channel))
                curve.assign(response, response + points);
        }
    }
}
} // namespace ryx
