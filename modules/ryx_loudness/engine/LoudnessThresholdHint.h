#pragma once

// The limiter product's threshold hint: started when a limiter threshold or ceiling changes,
// it tells the plot to show the threshold and ceiling bands for a while.

#include <atomic>

namespace ryx
{
/** Any thread: the parameter handlers start it, the render and message threads read it. */
class LoudnessThresholdHint
{
public:
    /** How long the hint lasts, ms. */
    static constexpr double durationMs = 3000.0;

    /** Starts (or restarts) the hint at engine clock `nowMs`. */
    void start(double nowMs) noexcept
    {
        startMs.store(nowMs, std::memory_order_relaxed);
        endMs.store(nowMs + durationMs, std::memory_order_relaxed);
        active.store(true, std::memory_order_release);
    }
    /** Ends the hint. */
    void stop() noexcept { active.store(false, std::memory_order_release); }

    bool isActive() const noexcept { return active.load(std::memory_order_acquire); }
    double getStartMs() const noexcept { return startMs.load(std::memory_order_relaxed); }
    double getEndMs() const noexcept { return endMs.load(std::memory_order_relaxed); }
    /** Active and before its end at engine clock `nowMs`. */
    bool isRunningAt(double nowMs) const noexcept { return isActive() && nowMs < getEndMs(); }

private:
    std::atomic<bool> active{false};
    std::atomic<double> startMs{0.0};
    std::atomic<double> endMs{0.0};
};
} // namespace ryx
