/*
 * Lets tests apply range presets without a real engine and then look at what the presets did. The
 * fake target keeps parameters in maps and logs float writes, histogram queries and display ranges
 * in call order. While a task runs under the optimisation lock a flag is up, and the logged
 * queries and display ranges copy it. The fixture fills the preset lists from the embedded texts,
 * and a test then applies an entry by name and checks the target's public fields.
 */
#pragma once

// A parameter set in memory standing in for the engine behind range presets.

#include <ryx_loudness/framework/LoudnessGlobals.h>
#include <ryx_loudness/framework/LoudnessRangePresetTarget.h>
#include <ryx_loudness/framework/LoudnessRangePresets.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ryx::test
{
class RangePresetFakeTarget : public LoudnessRangePresetTarget
{
public:
    float getFloatParameter(const juce::String& id) const override { return read(floats, id, 0.0f); }
    void setFloatParameter(const juce::String& id, float value) override
    {
        // The map keeps just the last value for an id, while the log also shows the order of the
        // writes and any repeats.
        floats[id] = value;
        floatWrites.push_back(id);
    }
    int getIntParameter(const juce::String& id) const override { return read(ints, id, 0); }
    bool getBoolParameter(const juce::String& id) const override { return read(bools, id, false); }
    void setBoolParameter(const juce::String& id, bool value) override { bools[id] = value; }
    int getCurrentLoudnessType() const override { return loudnessType; }
    int getInputChannelCount() const override { return channels; }

    // The task runs at once on the calling thread, so the flag covers exactly the calls made from
    // inside it.
    void runWithOptimisationLock(const std::function<void()>& task) override
    {
        locked = true;
        task();
        locked = false;
    }

    // The limits are passed in and out and are only ever widened. With the default distribution a
    // low of -20 becomes -30, while a low of -40 stays, so the caller must set both before the
    // first query.
    void queryHistogramRange(float& low, float& high, float lowFraction, float highFraction, int type,
                             int channel) override
    {
        queries.push_back({type, channel, lowFraction, highFraction, locked});
        low = std::min(low, distributionLow);
        high = std::max(high, distributionHigh);
    }

    void setDisplayRange(int type, int channel, float minimum, float maximum) override
    {
        displayRanges.push_back({type, channel, minimum, maximum, locked});
    }

    // Both logs use this record: a and b are the two fractions of a query, or the minimum and
    // maximum of a display range.
    struct Call
    {
        int type, channel;
        float a, b;
        bool underLock;
    };

    std::map<juce::String, float> floats;
    std::map<juce::String, int> ints;
    std::map<juce::String, bool> bools;
    std::vector<juce::String> floatWrites;
    int loudnessType = 0;
    int channels = 2;
    float distributionLow = -30.0f, distributionHigh = -10.0f;
    std::vector<Call> queries, displayRanges;

private:
    template <class T>
    static T read(const std::map<juce::String, T>& values, const juce::String& id, T fallback)
    {
        // A lookup with find leaves the map unchanged, so reading an unset id adds no entry that a
        // test could mistake for a write.
        const auto found = values.find(id);
        return found != values.end() ? found->second : fallback;
    }

    bool locked = false;
};

/** Range presets of this product's embedded lists, applied to and matched against a fake target. */
template <bool LimiterRules> class RangePresetsFixture : public ::testing::Test
{
protected:
    using Kind = LoudnessRangePresets::Kind;

    RangePresetsFixture()
    {
        const auto texts = LoudnessGlobals::BuiltInTexts::fromEmbeddedResources();
        presets.setList(Kind::sourceRange, juce::JSON::parse(texts.source));
        presets.setList(Kind::targetRange, juce::JSON::parse(texts.target));
        presets.setList(Kind::visualRange, juce::JSON::parse(texts.visual));
        presets.setList(Kind::referenceSPL, juce::JSON::parse(texts.spl));
        presets.setList(Kind::targetSPL, juce::JSON::parse(texts.spl));
    }

    void applyNamed(const char* name, int kind)
    {
        const auto entry = presets.find(name, kind);
        // A fatal assertion leaves this function only. After an unknown name nothing is applied,
        // but the calling test goes on.
        ASSERT_FALSE(entry.isVoid()) << name;
        presets.apply(entry, kind, target);
    }

    LoudnessRangePresets presets{LimiterRules};
    RangePresetFakeTarget target;
};
} // namespace ryx::test
