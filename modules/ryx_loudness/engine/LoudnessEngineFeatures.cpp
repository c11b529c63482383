#include <ryx_loudness/engine/LoudnessEngineFeatures.h>

#include <ryx_loudness/engine/LoudnessMeter.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
constexpr int kCompensationGainDeltaDb = 196;
constexpr int kCompensationTargetLoudness = 197;
constexpr int kCompensationMode = 70;
constexpr int kCompensationLearn = 84;
constexpr int kChannelLinkIntegrated = 46;
constexpr int kIntegrated = 10;
constexpr int kIntegratedLinked = 11;
} // namespace

bool LoudnessLimiterCompensationFeature::updateCompensationGainDeltaDb(const LoudnessParams& params,
                                                                       const LoudnessMeter& outputBank)
{
    learnState.compensationMode = params.getInt(kCompensationMode);
    learnState.learnEnabled = params.getBool(kCompensationLearn);
    if (!learnState.learnEnabled)
        return false;

    const bool accumulated = learnState.compensationMode == 0;
    float measured = -std::numeric_limits<float>::infinity();
    if (params.getBool(kChannelLinkIntegrated))
        measured = outputBank.getValue(-1, kIntegratedLinked, accumulated);
    else
    {
        double sum = 0.0;
        int count = 0;
        for (int channel = 0; channel < std::max(1, outputBank.getNumChannels()); ++channel)
        {
            if (channel >= outputBank.getNumChannels())
                break;
            const float value = outputBank.getValue(channel, kIntegrated, accumulated);
            if (std::isfinite(value))
            {
                sum += value;
                ++count;
            }
        }
        if (count > 0)
            measured = static_cast<float>(sum / count);
    }
    const float target = params.getFloat(kCompensationTargetLoudness);
    if (!std::isfinite(measured) || !std::isfinite(target))
        return false;

    const float delta = std::clamp(target - measured, -maxDeltaDb, maxDeltaDb);
    if (delta == learnState.liveGainDeltaDb ||
        std::abs(delta - learnState.liveGainDeltaDb) < deltaResolutionDb)
        return false;
    learnState.liveGainDeltaDb = delta;
    learnState.gainInEffectDb = delta;
    return true;
}

float LoudnessLimiterCompensationFeature::resolveCompensationGainDeltaDb(const LoudnessParams& params) const
{
    return params.getBool(kCompensationLearn) ? learnState.liveGainDeltaDb
                                              : params.getFloat(kCompensationGainDeltaDb);
}

void LoudnessLimiterCompensationFeature::startLearning()
{
    learnState.learnEnabled = true;
    learnState.liveGainDeltaDb = 0.0f;
    learnState.gainInEffectDb = 0.0f;
    ++learnState.learnRun;
}

void LoudnessLimiterCompensationFeature::compensationLearnChanged(LoudnessParams& params)
{
    if (params.getBool(kCompensationLearn))
    {
        learnState.compensationMode = params.getInt(kCompensationMode);
        startLearning();
        return;
    }
    const float live = learnState.liveGainDeltaDb;
    const float stored = params.getFloat(kCompensationGainDeltaDb);
    if (learnState.learnEnabled &&
        (std::isnan(live) || std::isnan(stored) || std::abs(live - stored) >= deltaResolutionDb))
        params.setFloat(kCompensationGainDeltaDb, live);
    learnState.gainInEffectDb = params.getBool(kCompensationLearn)
                                    ? learnState.liveGainDeltaDb
                                    : params.getFloat(kCompensationGainDeltaDb);
    learnState.compensationMode = params.getInt(kCompensationMode);
    learnState.learnEnabled = params.getBool(kCompensationLearn);
}

void LoudnessLimiterCompensationFeature::compensationModeChanged(LoudnessParams& params)
{
    const int mode = params.getInt(kCompensationMode);
    if (mode != learnState.compensationMode)
    {
        learnState.compensationMode = mode;
        if (params.getBool(kCompensationLearn))
            startLearning();
        else
            learnState.learnEnabled = false;
        return;
    }
    learnState.compensationMode = mode;
    learnState.learnEnabled = params.getBool(kCompensationLearn);
}
} // namespace ryx

namespace ryx
{
void LoudnessAdaptiveSPLFeature::prepareCalibrationSignals(double /*sampleRate*/) {}
} // namespace ryx
