#pragma once

// What the AAX layer keeps for the whole process: how often it was started, its message
// thread, the registration's descriptor and the number of processors alive.

#include "LoudnessAaxDescriptor.h"
#include "LoudnessAaxMessageThread.h"
#include "RyxAaxInterface.h"

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace ryx
{
class LoudnessAaxRuntime
{
public:
    static LoudnessAaxRuntime& get();

    /** Counted; the first call starts the message thread (and JUCE on it). */
    int32_t startup();
    /** Undoes one startup; the last stops the message thread. Refused while processors live. */
    int32_t shutdown();

    /** Runs `function` on the message thread and waits for it. RYX_AAX_ERROR_NOT_STARTED when
        the layer is not started, RYX_AAX_ERROR_FAILED when the function throws. */
    int32_t onMessageThread(const std::function<void()>& function);

    /** Builds one processor, reads the descriptor from it and deletes it again; later calls
        return the same descriptor until the last shutdown. */
    int32_t registerPlugin(const RyxAaxPluginDescriptor*& descriptor);

    /** True when no processor of the layer lives. Any thread. */
    bool canUnloadNow() const noexcept { return liveProcessors.load() == 0; }

    struct ProcessorDeleter
    {
        void operator()(LoudnessAudioProcessor* processor) const;
    };
    using ProcessorPtr = std::unique_ptr<LoudnessAudioProcessor, ProcessorDeleter>;

    /** A processor made as JUCE's plug-in wrappers make one, with the wrapper type AAX, and
        counted while it lives. Message thread. */
    ProcessorPtr createProcessor();

private:
    LoudnessAaxRuntime() = default;

    std::mutex mutex;
    int startCount = 0;
    std::unique_ptr<LoudnessAaxMessageThread> messageThread;
    std::unique_ptr<LoudnessAaxDescriptor> descriptor;
    std::atomic<int> liveProcessors{0};
};
} // namespace ryx
