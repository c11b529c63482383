#pragma once

// Per input channel: its channel type and whether it is enabled, soloed and muted, derived from
// the main bus's layout overlaid by a stored override or the global defaults for the channel count.

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ryx
{
class LoudnessChannelArrangements
{
public:
    /** One input channel's arrangement. */
    struct ChannelState
    {
        int type = 0; // juce::AudioChannelSet::ChannelType value, 0 = none
        bool enabled = true;
        bool solo = false;
        bool mute = false;

        bool operator==(const ChannelState& o) const noexcept
        {
            return type == o.type && enabled == o.enabled && solo == o.solo && mute == o.mute;
        }
        bool operator!=(const ChannelState& o) const noexcept { return !(*this == o); }
    };

    /** What the block processing obeys per channel: processed (active) and heard (audible). */
    struct ChannelFlags
    {
        bool active = true;
        bool audible = true;
    };

    using States = std::vector<ChannelState>;

    /** What the arrangements read of their engine. Called on the updating thread. */
    struct Context
    {
        virtual ~Context() = default;
        /** The global settings' defaults document holding "channelArrangementDefaults". */
        virtual juce::var getChannelArrangementDefaults() const = 0;
        /** The engine's prepared input channel count (0 or less when not prepared). */
        virtual int getPreparedInputChannels() const = 0;
    };

    /** The context may be null (no defaults, no prepared channels); it must outlive this object. */
    explicit LoudnessChannelArrangements(const Context* context = nullptr);
    virtual ~LoudnessChannelArrangements();

    /** Called after a notifying update, on the updating thread. The engine rebuilds its meters. */
    virtual void arrangementsChanged() {}

    /** Stores a copy of the main bus's layout (none clears it). Does not update. */
    void setChannelSet(std::optional<juce::AudioChannelSet> set);

    /** Recomputes the channel states and flags; the audio thread sees the new result whole. */
    void updateChannels(bool notify);

    /** Stores the override and updates with notification. */
    void setOverride(States states);

    /** Parses a channel list (an object, or its JSON text): states become the override; anything
        else drops the override. Updates with notification either way. */
    void setChannelsFromVar(const juce::var& value);

    /** The channel-list form {"channels": [{"type", "enabled", "solo", "mute"}, ...]}. */
    static juce::var channelsToVar(const States& states);

    /** Parses a channel list; none when it is malformed or yields no state. */
    static std::optional<States> parseChannels(const juce::var& value);

    /** Defaults of the global settings for a channel count; none when nothing applies. */
    std::optional<States> getDefaults(int count) const;

    /** One state per channel of the layout, or as many default states as prepared channels. */
    States layoutChannels() const;

    // Read access (any thread).
    std::optional<juce::AudioChannelSet> getChannelSet() const;
    std::optional<States> getOverride() const;
    States getChannelStates() const;
    juce::Array<int> getChannelTypes() const;
    bool hasAnySolo() const noexcept;

    /** Flags of one channel; channels beyond the arrangement are active and audible. Real-time
        safe: a short lock that updates hold only to swap in a finished result. */
    ChannelFlags getChannelFlags(int channel) const noexcept;

    /** Copies up to maxChannels flags (audio thread); returns the number of arranged channels
        copied. Entries beyond that are left untouched. */
    int copyChannelFlags(ChannelFlags* dest, int maxChannels) const noexcept;

private:
    struct Result
    {
        States states;
        juce::Array<int> types;
        std::vector<ChannelFlags> flags;
        bool anySolo = false;
    };

    static Result derive(States states);

    const Context* context;

    mutable std::mutex configLock; // channel set and override
    std::optional<juce::AudioChannelSet> channelSet;
    std::optional<States> overrideStates;

    mutable std::mutex resultLock; // held only to copy or swap the result
    Result result;
};
} // namespace ryx
