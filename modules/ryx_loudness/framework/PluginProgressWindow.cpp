#include <ryx_loudness/framework/PluginProgressWindow.h>
#include <ryx_loudness/framework/PluginRunMode.h>

namespace ryx
{
namespace
{
// The cancel button stops the thread with this time-out; a negative one waits for the task to
// return instead of killing the thread after a while.
constexpr int waitForTaskWhenCancelling = -1;

// Without a display no window can be made (JUCE would crash creating its peer).
bool canShowWindow()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

PluginProgressWindow::Window::Window(PluginProgressWindow& owner, const juce::String& title)
    : juce::ThreadWithProgressWindow(title, true, true, waitForTaskWhenCancelling)
    , holder(owner)
{
    setStatusMessage("initializing ...");
    progressPump.startTimer(30);
}

PluginProgressWindow::Window::~Window()
{
    progressPump.stopTimer();
    stopThread(waitForTaskWhenCancelling);
}

void PluginProgressWindow::Window::run()
{
    const bool value = holder.task ? holder.task() : false;
    holder.result.store(value, std::memory_order_release);
}

PluginProgressWindow::PluginProgressWindow(const char* title)
    : PluginProgressWindow(title, !(isCaptureMode() || isTestMode()))
{
}

PluginProgressWindow::PluginProgressWindow(const char* title, bool withWindow)
{
    if (withWindow && canShowWindow())
        window = std::make_unique<Window>(*this, juce::String::fromUTF8(title != nullptr ? title : ""));
}

PluginProgressWindow::~PluginProgressWindow()
{
    // The worker may only go once the task has returned; then the task, then the window.
    if (window != nullptr)
        window->stopThread(waitForTaskWhenCancelling);
    task = nullptr;
    window.reset();
}

bool PluginProgressWindow::run(std::function<bool()> newTask)
{
    task = std::move(newTask);
    if (window == nullptr)
    {
        const bool value = task ? task() : false;
        result.store(value, std::memory_order_release);
        return value;
    }
    window->runThread();
    window->stopThread(waitForTaskWhenCancelling);
    return result.load(std::memory_order_acquire);
}

bool PluginProgressWindow::shouldExit() const
{
    return window != nullptr && window->threadShouldExit();
}

bool PluginProgressWindow::reportProgress(float fraction)
{
    if (window != nullptr)
        window->showProgress(static_cast<double>(juce::jlimit(0.0f, 1.0f, fraction)));
    return !shouldExit();
}

void PluginProgressWindow::setStatusMessage(const juce::String& message)
{
    if (window != nullptr)
        window->setStatusMessage(message);
}
} // namespace ryx
