#pragma once

// Runs one long task (loading, analysing, optimising or exporting an audio file) on a worker
// thread behind a modal progress window, or directly on the calling thread when the program
// runs unattended ("--test", capture runs).

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ryx
{
/** Lives for one operation, on the stack of its caller: construct, run once, destroy.

    Cancelling never abandons a running task: the cancel button asks the task to stop
    (shouldExit() turns true, reportProgress returns false) and the window waits for the task
    to return, however long that takes; the task is never killed and never destroyed while it
    runs. Tasks should therefore poll shouldExit() or reportProgress() often. */
class PluginProgressWindow
{
public:
    /** The modal progress window; its thread runs the holder's task. */
    class Window : public juce::ThreadWithProgressWindow
    {
    public:
        Window(PluginProgressWindow& holder, const juce::String& title);
        ~Window() override;

        /** Worker thread: runs the holder's task and stores its result in the holder. */
        void run() override;

        /** Any thread: the fraction the bar shows from its next update on. The bar reads its
            value on the message thread, so the value is handed over there. */
        void showProgress(double fraction) noexcept { pendingProgress.store(fraction); }

    private:
        /** Message thread: moves the newest fraction into the bar's value. */
        struct ProgressPump : public juce::Timer
        {
            explicit ProgressPump(Window& w)
                : window(w)
            {
            }
            void timerCallback() override { window.setProgress(window.pendingProgress.load()); }
            Window& window;
        };

        PluginProgressWindow& holder;
        std::atomic<double> pendingProgress{0.0};
        ProgressPump progressPump{*this};
    };

    /** With a window titled `title` unless test mode or capture mode is on or there is no
        display (then the task runs inline). Message thread. */
    explicit PluginProgressWindow(const char* title);

    /** With a window titled `title` when `withWindow` is true and there is a display. Message
        thread. */
    PluginProgressWindow(const char* title, bool withWindow);

    ~PluginProgressWindow();

    PluginProgressWindow(const PluginProgressWindow&) = delete;
    PluginProgressWindow& operator=(const PluginProgressWindow&) = delete;

    /** Runs the task and returns its result: on the window's thread through JUCE's modal loop
        (the message loop keeps running until the task has returned), or on the calling thread
        without a window. After a cancel the result is whatever the task returned. Message
        thread; call once. */
    bool run(std::function<bool()> newTask);

    /** True when the window shows (false when running unattended). */
    bool hasWindow() const noexcept { return window != nullptr; }

    /** The window's dialog component (for theming before run), or null without a window.
        Message thread. */
    juce::Component* getDialog() const { return window != nullptr ? window->getAlertWindow() : nullptr; }

    /** From the task: true once the user cancelled. Always false without a window. */
    bool shouldExit() const;

    /** From the task: shows the fraction done (0 to 1); returns false once the user cancelled,
        so it can serve directly as a progress callback. */
    bool reportProgress(float fraction);

    /** From the task: the text above the progress bar. */
    void setStatusMessage(const juce::String& message);

private:
    std::unique_ptr<Window> window;
    std::function<bool()> task;
    std::atomic<bool> result{false};
};
} // namespace ryx
