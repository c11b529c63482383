/*
 * Keeps four theme colours twice, as stored from the parameters and as effective after dark-mode
 * mapping, and hands out one lazily created look-and-feel per role. A parameter change updates the
 * stored colours and derives the effective ones under colourMutex. The lock is then released and
 * the existing instances are told to re-derive their schemes, directly or through a call posted to
 * the message thread. Components join through applyLookAndFeel, which tags them with their role
 * and a change counter so that later calls can tell whether they are stale.
 */
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace ryx
{
namespace lookandfeelmanager
{
/** Saturation and lightness of the HSL colour that replaces each role's colour in dark mode. */
struct DarkRow
{
    float saturation, lightness;
};
// Indexed by role, so the row order must follow the Role enum. Hue has no column because every
// mapped role takes it from the stored source colour.
constexpr DarkRow darkTable[LoudnessLookAndFeelManager::numRoles] = {
    {0.68720376f, 0.54f},   // source
    {0.017482759f, 0.105f}, // normal
    {0.21290323f, 0.64f},   // target
    {0.10810811f, 0.68f},   // output
};

/** A theme parameter's value as an 8-bit channel: truncated, limited to 0..255 (not finite: 0). */
juce::uint8 toChannel(float value) noexcept
{
    // Tested before the clamp because NaN passes through std::clamp, and converting it to an
    // integer is undefined. Infinities also end up as 0, not 255.
    if (!std::isfinite(value))
        return 0;
    // 200.7 gives 200, -3 gives 0 and 300 gives 255.
    return static_cast<juce::uint8>(std::clamp(value, 0.0f, 255.0f));
}

// The role a component was themed with, read back by reapplyLookAndFeel.
const juce::Identifier measurementTypeProperty{"measurementType"};
// The instance's change counter as the component last saw it; a difference means its colours are
// out of date.
const juce::Identifier changeCounterProperty{"changeCounter"};
} // namespace lookandfeelmanager

/** Re-derives the instances on the message thread when a colour change arrives from another.
    Shared with the posted call, which finds the manager gone when it was destroyed meanwhile; the
    lock keeps a destruction on another thread waiting while a re-derivation runs. */
struct LoudnessLookAndFeelManager::InstanceUpdater
{
    std::mutex lock;
    LoudnessLookAndFeelManager* owner = nullptr; // guarded by lock
    // True while a posted call is waiting, so a burst of parameter changes queues one call instead
    // of one per change.
    std::atomic<bool> pending{false};
};

int LoudnessLookAndFeelManager::normaliseRole(int role) noexcept
{
    // Keeps out-of-range roles from indexing past the four-element arrays and the dark table: -1
    // and 7 both become 1.
    return role >= 0 && role < numRoles ? role : ROLE_NORMAL;
}

// Two of the font makers capture this, which stays valid because the manager can be neither copied
// nor moved.
LoudnessLookAndFeelManager::LoudnessLookAndFeelManager()
    : monospacedFonts([this](float height) { return createMonospacedFont(height); })
    , uiFonts([this](float height) { return createFont(height); })
    , iconFonts([](float height) { return makeEmbeddedFont("icon_font_ttf", height + 2.0f); })
    , instanceUpdater(std::make_shared<InstanceUpdater>())
{
    instanceUpdater->owner = this;
    stored.fill(juce::Colours::transparentBlack);
    effective = stored;
}

LoudnessLookAndFeelManager::~LoudnessLookAndFeelManager()
{
    {
        // Waits for a posted re-derivation that is already running; one that starts later finds a
        // null owner and does nothing.
        const std::lock_guard<std::mutex> lock(instanceUpdater->lock);
        instanceUpdater->owner = nullptr;
    }
    instanceUpdater.reset();
    // Reset by hand to get the order 0 to 3, since an array destroys its elements from last to
    // first.
    for (auto& instance : instances)
        instance.reset();
    for (auto& cache : textures)
    {
        cache.contextImages.clear();
        cache.image = {};
    }
}

//==================================================================================================
void LoudnessLookAndFeelManager::themeColourChanged(const LoudnessParams& params, int index, float value)
{
    const bool darkMode = params.getBool(PLUGIN_PARAM_BOOL_PREFER_DARK);
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        if (index >= firstColourParam && index <= lastColourParam)
        {
            // Three consecutive indices share a role: index 56 is offset 6, so role 2 and channel
            // 0, the target's red. The other two channels keep their stored values.
            auto& colour = stored[static_cast<size_t>((index - firstColourParam) / 3)];
            juce::uint8 rgb[3] = {colour.getRed(), colour.getGreen(), colour.getBlue()};
            rgb[(index - firstColourParam) % 3] = lookandfeelmanager::toChannel(value);
            colour = juce::Colour(rgb[0], rgb[1], rgb[2], static_cast<juce::uint8>(255));
        }
        // All four roles are derived again even for one channel, because in dark mode each depends
        // on the stored normal lightness and may use the source hue.
        deriveLocked(darkMode);
    }
    rederiveInstances();
}

void LoudnessLookAndFeelManager::updateColours(bool darkMode)
{
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        deriveLocked(darkMode);
    }
    rederiveInstances();
}

void LoudnessLookAndFeelManager::loadThemeColours(const LoudnessParams& params)
{
    const bool darkMode = params.getBool(PLUGIN_PARAM_BOOL_PREFER_DARK);
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        for (int r = 0; r < numRoles; ++r)
        {
            const int first = firstColourParam + r * 3;
            stored[static_cast<size_t>(r)] = juce::Colour(
                lookandfeelmanager::toChannel(params.getFloat(first)),
                lookandfeelmanager::toChannel(params.getFloat(first + 1)),
                lookandfeelmanager::toChannel(params.getFloat(first + 2)), static_cast<juce::uint8>(255));
        }
        deriveLocked(darkMode);
    }
    rederiveInstances();
}

void LoudnessLookAndFeelManager::commitDarkColours(LoudnessParams& params)
{
    std::array<juce::Colour, numRoles> committed;
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        stored = effective;
        // Copied so that the parameters can be written after the lock is released. A setter that
        // led back into themeColourChanged would otherwise block on this non-recursive mutex.
        committed = stored;
    }
    rederiveInstances();
    for (int r = 0; r < numRoles; ++r)
    {
        const juce::Colour c = committed[static_cast<size_t>(r)];
        const int first = firstColourParam + r * 3;
        // Channels are whole numbers from 0 to 255, so reading them back through toChannel gives
        // the same bytes.
        params.setFloat(first, static_cast<float>(c.getRed()));
        params.setFloat(first + 1, static_cast<float>(c.getGreen()));
        params.setFloat(first + 2, static_cast<float>(c.getBlue()));
    }
}

juce::Colour LoudnessLookAndFeelManager::getDarkColour(int role) const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return darkColourLocked(role);
}

// The caller must hold colourMutex. It reads only stored colours, never effective ones, so the
// order in which roles are derived does not matter.
juce::Colour LoudnessLookAndFeelManager::darkColourLocked(int role) const
{
    const int r = normaliseRole(role);
    const juce::Colour normal = stored[ROLE_NORMAL];
    // A normal colour that is already dark leaves the whole theme unmapped. With white as normal
    // (lightness 1) the table applies, and the normal role becomes a near-black of lightness 0.105
    // tinted with the source hue.
    if (normal.getLightness() < 0.5f)
        return stored[static_cast<size_t>(r)];
    const auto& row = lookandfeelmanager::darkTable[r];
    return juce::Colour::fromHSL(stored[ROLE_SOURCE].getHue(), row.saturation, row.lightness, 1.0f);
}

void LoudnessLookAndFeelManager::deriveLocked(bool darkMode)
{
    dark = darkMode;
    for (int r = 0; r < numRoles; ++r)
        effective[static_cast<size_t>(r)] = darkMode ? darkColourLocked(r) : stored[static_cast<size_t>(r)];
}

juce::Colour LoudnessLookAndFeelManager::getStoredColour(int role) const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return stored[static_cast<size_t>(normaliseRole(role))];
}

juce::Colour LoudnessLookAndFeelManager::getColour(int role) const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return effective[static_cast<size_t>(normaliseRole(role))];
}

std::array<juce::Colour, LoudnessLookAndFeelManager::numRoles> LoudnessLookAndFeelManager::getColours() const
{
    // One lock for all four, so the result never mixes colours from two derivations.
    const std::lock_guard<std::mutex> lock(colourMutex);
    return effective;
}

bool LoudnessLookAndFeelManager::isDark() const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return dark;
}

// Call this without colourMutex held, so that an instance updating its scheme can read colours
// through the locking getters.
void LoudnessLookAndFeelManager::rederiveInstances()
{
    // The instances belong to the message thread: a change from the host's automation or audio
    // thread re-derives them there, a little later.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
    {
        // A call posted earlier may still be queued; it then merely repeats the re-derivation.
        instanceUpdater->pending = false;
        rederiveInstancesNow();
    }
    else if (!instanceUpdater->pending.exchange(true))
    {
        juce::MessageManager::callAsync(
            [weak = std::weak_ptr<InstanceUpdater>(instanceUpdater)]
            {
                if (const auto updater = weak.lock())
                {
                    const std::lock_guard<std::mutex> lock(updater->lock);
                    // Cleared before the work starts, so a colour change arriving during it posts
                    // a new call instead of being lost.
                    updater->pending = false;
                    if (updater->owner != nullptr)
                        updater->owner->rederiveInstancesNow();
                }
            });
    }
}

void LoudnessLookAndFeelManager::rederiveInstancesNow()
{
    for (auto& instance : instances)
        if (instance != nullptr)
            instance->updateColourScheme();
}

//==================================================================================================
LoudnessLookAndFeel* LoudnessLookAndFeelManager::getLookAndFeel(int role)
{
    // The slots have no lock of their own, which is why this belongs to the message thread. The
    // manager keeps ownership of the returned instance.
    auto& slot = instances[static_cast<size_t>(normaliseRole(role))];
    if (slot == nullptr)
        slot = std::make_unique<LoudnessLookAndFeel>(this, normaliseRole(role));
    return slot.get();
}

void LoudnessLookAndFeelManager::refreshLookAndFeel(int role)
{
    getLookAndFeel(role)->updateColourScheme();
}

void LoudnessLookAndFeelManager::applyLookAndFeel(int role, juce::Component* component)
{
    if (component == nullptr)
        return;
    const int r = normaliseRole(role);
    LoudnessLookAndFeel* laf = getLookAndFeel(r);
    const int counter = laf->getChangeCounter();
    auto& properties = component->getProperties();
    // getLookAndFeel also finds one inherited from a parent, so a child under a parent with this
    // instance takes this branch and is not given its own.
    if (&component->getLookAndFeel() == laf)
    {
        // A component without the property counts as having seen 0, so it is notified once if the
        // counter has moved on.
        const int seen = properties.getWithDefault(lookandfeelmanager::changeCounterProperty, 0);
        if (seen != counter)
        {
            properties.set(lookandfeelmanager::changeCounterProperty, counter);
            component->colourChanged();
        }
        return;
    }
    // Both properties are set before setLookAndFeel, which calls the component's
    // lookAndFeelChanged at once; that callback therefore already sees the new role and counter.
    properties.set(lookandfeelmanager::measurementTypeProperty, r);
    properties.set(lookandfeelmanager::changeCounterProperty, counter);
    component->setLookAndFeel(laf);
}

void LoudnessLookAndFeelManager::reapplyLookAndFeel(juce::Component& component)
{
    const int role = component.getProperties().getWithDefault(lookandfeelmanager::measurementTypeProperty, 1);
    applyLookAndFeel(role, &component);
}
} // namespace ryx
