/*
 * Hands single jobs from the message thread to JUCE's OpenGL render thread and waits for them to
 * end. A slot behind a mutex holds the pending job; the render callback empties it, runs the job
 * and raises an atomic counter. The waiting side compares that counter with the value it read
 * before posting, so it handles one job at a time.
 */
#include "support/OpenGLTestWindow.h"

#include <ryx_loudness/renderer/LoudnessGraphicsDrivers.h>

#include <atomic>
#include <mutex>

namespace ryx::test
{
struct OpenGLTestWindow::Impl : public juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        std::function<void()> job;
        {
            // The lock covers only the hand-over. The job runs after it is released, so the
            // waiting thread can look into the slot meanwhile.
            const std::lock_guard<std::mutex> lock(mutex);
            job = std::move(pending);
            // A moved-from std::function has no specified content; the time-out check needs a real
            // null here.
            pending = nullptr;
        }
        if (job)
        {
            job();
            // Counted after the job returns, so a changed count means finished, not started.
            ++finished;
        }
    }
    void openGLContextClosing() override
    {
        if (onClosing)
            onClosing();
    }

    juce::Component window;
    juce::OpenGLContext context;
    std::function<void()> onClosing;
    std::mutex mutex;
    std::function<void()> pending;
    std::atomic<int> finished{0};
};

OpenGLTestWindow::OpenGLTestWindow(int width, int height, std::function<void()> onClosing)
    : impl(std::make_unique<Impl>())
{
    impl->onClosing = std::move(onClosing);
    impl->window.setOpaque(true);
    impl->window.setBounds(0, 0, width, height);
    impl->window.addToDesktop(0);
    impl->window.setVisible(true);
    impl->context.setRenderer(impl.get());
    impl->context.setComponentPaintingEnabled(false);
    impl->context.setContinuousRepainting(false);
    // Attached last, because JUCE wants the renderer set before the context starts.
    impl->context.attachTo(impl->window);
}

OpenGLTestWindow::~OpenGLTestWindow()
{
    impl->context.detach();
    impl->window.removeFromDesktop();
}

bool OpenGLTestWindow::runOnRenderThread(std::function<void()> job, int timeoutMs)
{
    // Read before the job is posted; read later, it could already include this job and the wait
    // would not end.
    const int before = impl->finished.load();
    {
        const std::lock_guard<std::mutex> lock(impl->mutex);
        impl->pending = std::move(job);
    }
    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (impl->finished.load() == before && juce::Time::getMillisecondCounter() < deadline)
    {
        // Continuous repainting is off, so each turn has to ask for a frame.
        impl->context.triggerRepaint();
        messageManager->runDispatchLoopUntil(5);
    }
    if (impl->finished.load() == before)
    {
        // Not yet taken: it never runs. Taken: the render thread is running it, so wait for the
        // end (a slow machine may take longer than the time-out to make the context).
        {
            const std::lock_guard<std::mutex> lock(impl->mutex);
            if (impl->pending != nullptr)
            {
                impl->pending = nullptr;
                return false;
            }
        }
        while (impl->finished.load() == before)
            messageManager->runDispatchLoopUntil(5);
    }
    keepGraphicsDriversLoaded();
    return true;
}

juce::OpenGLContext& OpenGLTestWindow::getContext() noexcept
{
    return impl->context;
}
} // namespace ryx::test
