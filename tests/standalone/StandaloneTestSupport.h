#pragma once

// Shared pieces of the standalone tests: a working directory of the test's own and a scripted
// update transport.

#include <ryx_loudness/update/LoudnessUpdateTransport.h>

#include <support/TestHelpers.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ryx::test
{
/** Makes a fresh folder the working directory while it lives, then restores the previous one. */
class ScopedWorkingDirectory
{
public:
    ScopedWorkingDirectory()
        : previous(juce::File::getCurrentWorkingDirectory())
    {
        folder.get().setAsCurrentWorkingDirectory();
    }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    const juce::File& get() const noexcept { return folder.get(); }

private:
    juce::File previous;
    ScopedTempFolder folder;
};
/** Answers every fetch with a scripted response and records what it was asked (in `log`,
    when given); `whileFetching` runs inside the fetch, on the fetching thread. */
class FakeUpdateTransport : public LoudnessUpdateTransport
{
public:
    struct Log
    {
        std::mutex mutex;
        std::vector<Request> requests;
        std::vector<std::thread::id> threads;
    };

    FakeUpdateTransport(std::shared_ptr<Log> logToUse, Response responseToGive,
                        std::function<void(const std::function<bool()>&)> whileFetching = {})
        : log(std::move(logToUse))
        , response(std::move(responseToGive))
        , during(std::move(whileFetching))
    {
    }

    Response fetch(const Request& request, const std::function<bool()>& shouldCancel) override
    {
        if (log != nullptr)
        {
            const std::lock_guard<std::mutex> lock(log->mutex);
            log->requests.push_back(request);
            log->threads.push_back(std::this_thread::get_id());
        }
        if (during)
            during(shouldCancel);
        return response;
    }

private:
    std::shared_ptr<Log> log;
    Response response;
    std::function<void(const std::function<bool()>&)> during;
};

inline LoudnessUpdateTransport::Response updateReply(const juce::String& body)
{
    LoudnessUpdateTransport::Response response;
    response.ok = true;
    response.statusCode = 200;
    response.body = body;
    return response;
}
} // namespace ryx::test
