#pragma once

// A parameter listener that records every notification it hears, and a guard that makes the
// process look like a standalone program or a plug-in for the duration of a test.

#include <ryx_loudness/framework/PluginParamsListener.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace ryx::test
{
struct ParamEvent
{
    char kind; // 'F', 'I', 'B' or 'A' (all changed)
    int index;
    double oldValue;
    double newValue;
    bool transient;

    /** "F12" style name of the slot. */
    std::string slot() const { return std::string(1, kind) + std::to_string(index); }
};

class ParamsRecorder : public PluginParamsListener
{
public:
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override
    {
        record({'F', index, oldValue, newValue, transient});
    }
    void intParameterChanged(int index, int oldValue, int newValue, bool transient) override
    {
        record({'I', index, double(oldValue), double(newValue), transient});
    }
    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override
    {
        record({'B', index, oldValue ? 1.0 : 0.0, newValue ? 1.0 : 0.0, transient});
    }
    void allParametersChanged() override { record({'A', -1, 0.0, 0.0, false}); }

    std::vector<ParamEvent> take()
    {
        std::lock_guard lock(mutex);
        return std::move(events);
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return events.size();
    }

private:
    void record(const ParamEvent& e)
    {
        std::lock_guard lock(mutex);
        events.push_back(e);
    }

    std::mutex mutex;
    std::vector<ParamEvent> events;
};

/** Makes isStandaloneProgram() answer `standalone` until destroyed. */
class ScopedProgramKind
{
public:
    explicit ScopedProgramKind(bool standalone)
        : saved(juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = standalone ? &fakeFactory : nullptr;
    }
    ~ScopedProgramKind() { juce::JUCEApplicationBase::createInstance = saved; }

    ScopedProgramKind(const ScopedProgramKind&) = delete;
    ScopedProgramKind& operator=(const ScopedProgramKind&) = delete;

private:
    static juce::JUCEApplicationBase* fakeFactory() { return nullptr; }
    juce::JUCEApplicationBase::CreateInstanceFunction saved;
};
} // namespace ryx::test
