/*
 * Works out the type and the enabled, solo and mute state of each channel, and the flags that
 * follow from them. updateChannels starts from the channel layout, lays the override or else the
 * context's defaults over it, derives the flags and swaps the finished result in. One mutex guards
 * the inputs (layout and override), another the result that the getters read, so readers don't
 * wait while a new result is computed. Setting the override recomputes at once; setting the layout
 * only stores it, and the result follows at the next updateChannels.
 */
#include <ryx_loudness/engine/LoudnessChannelArrangements.h>

#include <algorithm>

namespace ryx
{
namespace
{
// Accepts a number or numeric text, so 5 and "5" both give 5. Anything else gives 0, which
// updateChannels treats as "keep the layout's type".
int readType(const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isDouble())
        return static_cast<int>(v);
    if (v.isString() && v.toString().isNotEmpty())
        return v.toString().getIntValue();
    return 0;
}
} // namespace

// The context is not owned and is used again on later updates, so it must outlive this object. It
// may be null: there are then no defaults, and an unknown layout yields no channels.
LoudnessChannelArrangements::LoudnessChannelArrangements(const Context* c)
    : context(c)
{
}

LoudnessChannelArrangements::~LoudnessChannelArrangements() = default;

void LoudnessChannelArrangements::setChannelSet(std::optional<juce::AudioChannelSet> set)
{
    const std::lock_guard<std::mutex> lock(configLock);
    channelSet = std::move(set);
}

LoudnessChannelArrangements::States LoudnessChannelArrangements::layoutChannels() const
{
    States base;
    const auto set = getChannelSet();
    if (set.has_value())
    {
        for (int i = 0; i < set->size(); ++i)
            base.push_back({static_cast<int>(set->getTypeOfChannel(i)), true, false, false});
    }
    else if (context != nullptr)
    {
        // With no known layout only the channel count is available, so the entries keep their
        // default values; a negative count becomes 0.
        base.resize(static_cast<size_t>(std::max(0, context->getPreparedInputChannels())));
    }
    return base;
}

LoudnessChannelArrangements::Result LoudnessChannelArrangements::derive(States states)
{
    Result r;
    r.anySolo = std::any_of(states.begin(), states.end(), [](const ChannelState& s) { return s.solo; });
    r.flags.reserve(states.size());
    for (const auto& s : states)
    {
        r.types.add(s.type);
        // Once any channel is soloed, both flags are false for the others. With solo on the second
        // of three channels, the first and third get false twice, while the second still follows
        // its own enabled and mute: solo does not lift a mute.
        r.flags.push_back({s.enabled && (!r.anySolo || s.solo), !s.mute && (!r.anySolo || s.solo)});
    }
    r.states = std::move(states);
    return r;
}

void LoudnessChannelArrangements::updateChannels(bool notify)
{
    auto states = layoutChannels();
    auto source = getOverride();
    // Defaults are consulted only without an override; the two are never merged.
    if (!source.has_value())
        source = getDefaults(static_cast<int>(states.size()));

    if (source.has_value())
    {
        for (size_t i = 0; i < states.size(); ++i)
        {
            auto& s = states[i];
            // Entries match by position, and the layout decides the channel count. A two-entry
            // source on six channels sets the first two and disables the other four; surplus
            // entries are ignored.
            if (i < source->size())
            {
                const auto& o = (*source)[i];
                s.enabled = o.enabled;
                s.solo = o.solo;
                s.mute = o.mute;
                if (o.type != 0)
                    s.type = o.type;
            }
            else
            {
                s.enabled = false;
                s.solo = false;
                s.mute = false;
            }
        }
    }

    // Derived before the lock is taken, so that readers are held up only for the swap.
    auto next = derive(std::move(states));
    {
        const std::lock_guard<std::mutex> lock(resultLock);
        std::swap(result, next);
    }
    // The previous result is released here, outside the lock.
    if (notify)
        arrangementsChanged();
}

void LoudnessChannelArrangements::setOverride(States states)
{
    {
        // The inner scope releases the lock before updateChannels, which takes the same
        // non-recursive mutex through getOverride and would otherwise deadlock.
        const std::lock_guard<std::mutex> lock(configLock);
        overrideStates = std::move(states);
    }
    updateChannels(true);
}

void LoudnessChannelArrangements::setChannelsFromVar(const juce::var& value)
{
    if (auto states = parseChannels(value))
    {
        setOverride(std::move(*states));
        return;
    }
    {
        // A value that yields no channels, such as a void var or an empty list, removes the
        // override, so the defaults apply again.
        const std::lock_guard<std::mutex> lock(configLock);
        overrideStates.reset();
    }
    updateChannels(true);
}

juce::var LoudnessChannelArrangements::channelsToVar(const States& states)
{
    juce::Array<juce::var> list;
    for (const auto& s : states)
    {
        // The var made from this pointer takes shared ownership, so the object needs no delete.
        auto* o = new juce::DynamicObject();
        o->setProperty("type", s.type);
        o->setProperty("enabled", s.enabled);
        o->setProperty("solo", s.solo);
        o->setProperty("mute", s.mute);
        list.add(juce::var(o));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty("channels", juce::var(list));
    return juce::var(root);
}

// Reads the form that channelsToVar writes. An empty optional means "nothing usable", which
// callers treat as no override or no default, never as a list of zero channels.
std::optional<LoudnessChannelArrangements::States>
LoudnessChannelArrangements::parseChannels(const juce::var& v)
{
    // A stored override may come back as its JSON text.
    if (v.isString())
        return parseChannels(juce::JSON::parse(v.toString()));
    if (!v.isObject())
        return std::nullopt;
    const auto* list = v.getProperty("channels", {}).getArray();
    if (list == nullptr || list->isEmpty())
        return std::nullopt;

    States states;
    for (const auto& element : *list)
    {
        // Dropped without a placeholder, so later entries move up: three elements with a number in
        // the middle give two states.
        if (!element.isObject())
            continue;
        ChannelState s;
        s.type = readType(element.getProperty("type", {}));
        s.enabled = static_cast<bool>(element.getProperty("enabled", true));
        s.solo = static_cast<bool>(element.getProperty("solo", false));
        s.mute = static_cast<bool>(element.getProperty("mute", false));
        states.push_back(s);
    }
    if (states.empty())
        return std::nullopt;
    return states;
}

std::optional<LoudnessChannelArrangements::States> LoudnessChannelArrangements::getDefaults(int count) const
{
    if (count <= 0 || context == nullptr)
        return std::nullopt;
    const auto d = context->getChannelArrangementDefaults().getProperty("channelArrangementDefaults", {});
    if (!d.isObject())
        return std::nullopt;

    if (const auto* counts = d.getProperty("counts", {}).getArray())
    {
        for (const auto& element : *counts)
        {
            // A missing channelCount reads as 0 and cannot match, since count is positive here.
            if (!element.isObject() || static_cast<int>(element.getProperty("channelCount", {})) != count)
                continue;
            // A matching entry with an unusable arrangement does not end the search; later entries
            // and then "all" still get their chance.
            if (auto states = parseChannels(element.getProperty("arrangement", {})))
                return states;
        }
    }
    return parseChannels(d.getProperty("all", {}));
}

std::optional<juce::AudioChannelSet> LoudnessChannelArrangements::getChannelSet() const
{
    const std::lock_guard<std::mutex> lock(configLock);
    return channelSet;
}

std::optional<LoudnessChannelArrangements::States> LoudnessChannelArrangements::getOverride() const
{
    const std::lock_guard<std::mutex> lock(configLock);
    return overrideStates;
}

LoudnessChannelArrangements::States LoudnessChannelArrangements::getChannelStates() const
{
    const std::lock_guard<std::mutex> lock(resultLock);
    return result.states;
}

juce::Array<int> LoudnessChannelArrangements::getChannelTypes() const
{
    const std::lock_guard<std::mutex> lock(resultLock);
    return result.types;
}

bool LoudnessChannelArrangements::hasAnySolo() const noexcept
{
    const std::lock_guard<std::mutex> lock(resultLock);
    return result.anySolo;
}

LoudnessChannelArrangements::ChannelFlags
LoudnessChannelArrangements::getChannelFlags(int channel) const noexcept
{
    const std::lock_guard<std::mutex> lock(resultLock);
    // An index outside the current result gets default-constructed flags.
    if (channel < 0 || channel >= static_cast<int>(result.flags.size()))
        return {};
    return result.flags[static_cast<size_t>(channel)];
}

int LoudnessChannelArrangements::copyChannelFlags(ChannelFlags* dest, int maxChannels) const noexcept
{
    // A single lock covers the whole copy, so the flags all stem from the same update; separate
    // getChannelFlags calls could straddle a swap.
    const std::lock_guard<std::mutex> lock(resultLock);
    // With six flags and room for two, two are written and 2 is returned. Entries of dest from the
    // returned count on stay untouched.
    const int n = std::min(std::max(0, maxChannels), static_cast<int>(result.flags.size()));
    std::copy(result.flags.begin(), result.flags.begin() + n, dest);
    return n;
}
} // namespace ryx
