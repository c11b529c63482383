#include "LoudnessAaxMessageThread.h"

#include <juce_events/juce_events.h>

#include <exception>

namespace ryx
{
namespace
{
struct MessageThreadCall
{
    const std::function<void()>* function = nullptr;
    std::exception_ptr failure;
};

void* runMessageThreadCall(void* data)
{
    auto& call = *static_cast<MessageThreadCall*>(data);
    try
    {
        (*call.function)();
    }
    catch (...)
    {
        call.failure = std::current_exception();
    }
    return data;
}
} // namespace

LoudnessAaxMessageThread::LoudnessAaxMessageThread()
{
    thread = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex);
    started.wait(lock, [this] { return running; });
}

LoudnessAaxMessageThread::~LoudnessAaxMessageThread()
{
    // The loop is stopped from inside: stopDispatchLoop posts the quit message and then marks it
    // posted, so from another thread the loop could end and the thread delete the manager in
    // between. Posting the call below has the same gap (JUCE's queue takes its lock again after
    // handing the message on, and the message may run at once), so the thread releases JUCE, and
    // the queue with its lock, only once the call here has returned.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    {
        const std::lock_guard<std::mutex> lock(mutex);
        quitPosted = true;
    }
    quitPostedChanged.notify_all();
    thread.join();
}

void LoudnessAaxMessageThread::run()
{
    juce::initialiseJuce_GUI();
    auto* manager = juce::MessageManager::getInstance();
    manager->setCurrentThreadAsMessageThread();
    juce::Thread::setCurrentThreadName("Ryx AAX message thread");
    {
        const std::lock_guard<std::mutex> lock(mutex);
        running = true;
    }
    started.notify_all();

    manager->runDispatchLoop();
    {
        std::unique_lock<std::mutex> lock(mutex);
        quitPostedChanged.wait(lock, [this] { return quitPosted; });
    }
    juce::shutdownJuce_GUI();
}

bool LoudnessAaxMessageThread::call(const std::function<void()>& function)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return false;
    MessageThreadCall call{&function, nullptr};
    if (manager->callFunctionOnMessageThread(runMessageThreadCall, &call) == nullptr)
        return false;
    if (call.failure)
        std::rethrow_exception(call.failure);
    return true;
}
} // namespace ryx
