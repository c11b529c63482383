#include <ryx_loudness/engine/Loudness.h>

#include <ryx_loudness/framework/LoudnessRangePresetParams.h>
#include <ryx_loudness/framework/PluginProduct.h>

#include <algorithm>

namespace ryx
{
namespace
{
std::atomic<LoudnessLookAndFeelManager*> globalLookAndFeelManager{nullptr};
} // namespace

void Loudness::setGlobalLookAndFeelManager(LoudnessLookAndFeelManager* manager) noexcept
{
    globalLookAndFeelManager.store(manager);
}

Loudness::Loudness()
    : LoudnessGlobals(*this, RyxProduct::pluginName, PluginGlobals::BuiltInTexts::fromEmbeddedResources(),
                      LoudnessGlobals::BuiltInTexts::fromEmbeddedResources())
    , LoudnessChannelArrangements(this)
    , LoudnessPresets<0>(this)
    , LoudnessPresets<1>(this)
    , history(*this)
{
    auto* global = globalLookAndFeelManager.load();
    lookAndFeelManagerInUse = isStandaloneProgram() && global != nullptr ? global : &ownLookAndFeelManager;
    distribution.attachEngine(*this, lookAndFeelManagerInUse);

    const auto opened = openSettings();
    if (opened.failed())
        std::cerr << RyxProduct::pluginName << ": " << opened.getErrorMessage() << std::endl;

    LoudnessParams::addListener(this);
}

Loudness::~Loudness()
{
    finishOptimizing();
    setOptimizationState(OPTIMIZATION_ANALYZED);

    LoudnessParams::removeListener(this);

    if (!isOpen())
        openSettings();
    if (isOpen())
    {
        const auto written = closeSettings();
        if (written.failed())
            std::cerr << RyxProduct::pluginName << ": " << written.getErrorMessage() << std::endl;
    }
}

//==================================================================================================
void Loudness::playbackStateChangedFrom(int oldState, int newState)
{
    listeners.call([oldState, newState](LoudnessListener& l) { l.playbackStateChanged(oldState, newState); });
}

void Loudness::optimizationStateChangedFrom(int oldState, int newState)
{
    listeners.call([oldState, newState](LoudnessListener& l)
                   { l.optimizationStateChanged(oldState, newState); });
}

void Loudness::finishOptimizing()
{
    if (getOptimizationState() == OPTIMIZATION_OPTIMIZING)
    {
        std::future<void> task;
        {
            const std::lock_guard<std::mutex> lock(optimizationMutex);
            if (optimizationTask.valid() && !optimizationTaskRetrieved)
            {
                task = std::move(optimizationTask);
                optimizationTaskRetrieved = true;
            }
        }
        if (task.valid())
            task.wait();
    }
    setOptimizationState(OPTIMIZATION_ANALYZED);
}

//==================================================================================================
Loudness::SuspendGuard::SuspendGuard(Loudness& engineToSuspend)
    : engine(engineToSuspend)
{
    if (engine.suspendCount.fetch_add(1) <= 0)
    {
        // Let a block in progress on the audio thread finish first.
        const std::lock_guard<std::mutex> wait(engine.dspMutex);
    }
}

Loudness::SuspendGuard::~SuspendGuard()
{
    if (engine.suspendCount.fetch_sub(1) - 1 < 0)
        engine.suspendCount.store(0);
}

//==================================================================================================
void Loudness::notifyParametersChanged()
{
    listeners.call([](LoudnessListener& l) { l.parametersChanged(); });
}

void Loudness::notifyStateChanged()
{
    listeners.call([](LoudnessListener& l) { l.stateChanged(); });
}

//==================================================================================================
float Loudness::getFloatParameter(const juce::String& id) const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getFloatParameter(id);
}

void Loudness::setFloatParameter(const juce::String& id, float value)
{
    LoudnessRangePresetParams(*this).setFloatParameter(id, value);
}

int Loudness::getIntParameter(const juce::String& id) const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getIntParameter(id);
}

bool Loudness::getBoolParameter(const juce::String& id) const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getBoolParameter(id);
}

void Loudness::setBoolParameter(const juce::String& id, bool value)
{
    LoudnessRangePresetParams(*this).setBoolParameter(id, value);
}

int Loudness::getCurrentLoudnessType() const
{
    return LoudnessRangePresetParams(const_cast<Loudness&>(*this)).getCurrentLoudnessType();
}

void Loudness::runWithOptimisationLock(const std::function<void()>& task)
{
    const std::lock_guard<std::mutex> lock(optimizationMutex);
    task();
}

juce::var Loudness::getChannelArrangementDefaults() const
{
    const auto& stored = PluginGlobals::getChannelArrangementDefaults();
    if (stored.hasProperty("channelArrangementDefaults"))
        return stored;
    auto* document = new juce::DynamicObject();
    document->setProperty("channelArrangementDefaults", stored);
    return juce::var(document);
}
void Loudness::storeMeasurement(LoudnessMeasurementTable& table, int row, int type, int channel,
                                const float* values)
{
    if (row == -1)
        return;
    float* entry = table.getValuePtr(row, type, channel);
    withLimiterHistory(
        [&](auto& limiterHistory)
        { limiterHistory.getAnalysisHistograms().replaceEntry(channel, type, entry, values); });
    std::copy(values, values + 4, entry);
}

void Loudness::runWithProcessingSuspended(const std::function<void()>& task)
{
    SuspendGuard guard(*this);
    task();
}

} // namespace ryx
