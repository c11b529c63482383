/*
 * Backs the bundle's start, stop and registration calls with one process-wide object. Work on
 * processors goes through onMessageThread, which registerPlugin uses to build a temporary
 * processor and describe it. One mutex guards the start count, thread and descriptor, while the
 * count of live processors is atomic and decides whether shutdown may go ahead.
 */
#include "LoudnessAaxRuntime.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The product's plug-in factory (processor/PluginFactory.cpp), which the header below calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// The plug-in client module is not linked; this header of it is self-contained.
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

namespace ryx
{
LoudnessAaxRuntime& LoudnessAaxRuntime::get()
{
    static LoudnessAaxRuntime runtime;
    return runtime;
}

int32_t LoudnessAaxRuntime::startup()
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (startCount == 0)
        messageThread = std::make_unique<LoudnessAaxMessageThread>();
    // Counted only once the thread exists, so a throwing constructor leaves the count at 0.
    ++startCount;
    return RYX_AAX_OK;
}

int32_t LoudnessAaxRuntime::shutdown()
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (startCount == 0)
        return RYX_AAX_ERROR_NOT_STARTED;
    if (!canUnloadNow())
        return RYX_AAX_ERROR_INSTANCES_ALIVE;
    // After two startups the first shutdown goes from 2 to 1 and keeps everything; the second
    // reaches 0.
    if (--startCount == 0)
    {
        // Pointers handed out by registerPlugin dangle from here on.
        descriptor.reset();
        messageThread.reset();
    }
    return RYX_AAX_OK;
}

int32_t LoudnessAaxRuntime::onMessageThread(const std::function<void()>& function)
{
    // Called back on the message thread (a host that calls in from one of its callbacks): the
    // thread that holds the lock may be waiting for this very call, so it runs at once.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        try
        {
            function();
            return RYX_AAX_OK;
        }
        catch (...)
        {
            return RYX_AAX_ERROR_FAILED;
        }
    }
    // Held for the whole call, so other threads' calls queue up and shutdown cannot destroy the
    // thread meanwhile.
    const std::lock_guard<std::mutex> lock(mutex);
    if (messageThread == nullptr)
        return RYX_AAX_ERROR_NOT_STARTED;
    try
    {
        return messageThread->call(function) ? RYX_AAX_OK : RYX_AAX_ERROR_FAILED;
    }
    catch (...)
    {
        return RYX_AAX_ERROR_FAILED;
    }
}

int32_t LoudnessAaxRuntime::registerPlugin(const RyxAaxPluginDescriptor*& result)
{
    // The lock is dropped before building because onMessageThread takes the same non-recursive
    // mutex.
    std::unique_ptr<LoudnessAaxDescriptor> made;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (descriptor != nullptr)
        {
            result = &descriptor->get();
            return RYX_AAX_OK;
        }
    }
    const int32_t called = onMessageThread(
        [&made, this]
        {
            const auto processor = createProcessor();
            made = std::make_unique<LoudnessAaxDescriptor>(*processor);
        });
    if (called != RYX_AAX_OK)
        return called;
    const std::lock_guard<std::mutex> lock(mutex);
    // A shutdown may have slipped in while no lock was held.
    if (messageThread == nullptr)
        return RYX_AAX_ERROR_NOT_STARTED;
    // If two callers both built one, the first stored wins, keeping its pointer valid.
    if (descriptor == nullptr)
        descriptor = std::move(made);
    result = &descriptor->get();
    return RYX_AAX_OK;
}

void LoudnessAaxRuntime::ProcessorDeleter::operator()(LoudnessAudioProcessor* processor) const
{
    // Counted down only after the destructor ends, so canUnloadNow stays false while it runs.
    delete processor;
    get().liveProcessors.fetch_sub(1);
}

LoudnessAaxRuntime::ProcessorPtr LoudnessAaxRuntime::createProcessor()
{
    auto made = juce::createPluginFilterOfType(juce::AudioProcessor::wrapperType_AAX);
    auto* processor = dynamic_cast<LoudnessAudioProcessor*>(made.get());
    if (processor == nullptr)
        throw std::runtime_error("the plug-in factory made no loudness processor");
    // Released only after the cast succeeded; on the throw above, `made` still deletes the object.
    made.release();
    liveProcessors.fetch_add(1);
    return ProcessorPtr(processor);
}
} // namespace ryx
