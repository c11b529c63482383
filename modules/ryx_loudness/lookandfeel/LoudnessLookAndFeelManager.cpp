#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
constexpr int kPreferDarkParam = 7;

juce::uint8 toChannel(float value) noexcept
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<juce::uint8>(std::clamp(static_cast<int>(value), 0, 255));
}
} // namespace

LoudnessLookAndFeelManager::LoudnessLookAndFeelManager()
{
    stored.fill(juce::Colour(0xff808080));
    effective = stored;
}

LoudnessLookAndFeelManager::~LoudnessLookAndFeelManager() = default;

void LoudnessLookAndFeelManager::themeColourChanged(const LoudnessParams& params, int index, float value)
{
    if (index < firstColourParam || index > lastColourParam)
        return;
    const int role = (index - firstColourParam) / 3;
    const int channel = (index - firstColourParam) % 3;
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        auto& colour = stored[static_cast<size_t>(role)];
        juce::uint8 rgb[3] = {colour.getRed(), colour.getGreen(), colour.getBlue()};
        rgb[channel] = toChannel(value);
        colour = juce::Colour(rgb[0], rgb[1], rgb[2], static_cast<juce::uint8>(255));
        deriveLocked(params.getBool(kPreferDarkParam));
    }
    notifyColourListeners();
}

void LoudnessLookAndFeelManager::updateColours(bool darkScheme)
{
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        deriveLocked(darkScheme);
    }
    notifyColourListeners();
}

void LoudnessLookAndFeelManager::loadThemeColours(const LoudnessParams& params)
{
    {
        const std::lock_guard<std::mutex> lock(colourMutex);
        for (int role = 0; role < numRoles; ++role)
        {
            const int first = firstColourParam + role * 3;
            stored[static_cast<size_t>(role)] =
                juce::Colour(toChannel(params.getFloat(first)), toChannel(params.getFloat(first + 1)),
                             toChannel(params.getFloat(first + 2)), static_cast<juce::uint8>(255));
        }
        deriveLocked(params.getBool(kPreferDarkParam));
    }
    notifyColourListeners();
}

juce::Colour LoudnessLookAndFeelManager::getStoredColour(int role) const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return role >= 0 && role < numRoles ? stored[static_cast<size_t>(role)] : juce::Colours::black;
}

juce::Colour LoudnessLookAndFeelManager::getColour(int role) const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return role >= 0 && role < numRoles ? effective[static_cast<size_t>(role)] : juce::Colours::black;
}

bool LoudnessLookAndFeelManager::isDark() const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return dark;
}

int LoudnessLookAndFeelManager::getColourGeneration() const
{
    const std::lock_guard<std::mutex> lock(colourMutex);
    return generation;
}

int LoudnessLookAndFeelManager::addColourListener(ColourListener listener)
{
    const std::lock_guard<std::mutex> lock(listenerMutex);
    const int id = nextListenerId++;
    listeners.emplace_back(id, std::move(listener));
    return id;
}

void LoudnessLookAndFeelManager::removeColourListener(int id)
{
    const std::lock_guard<std::mutex> lock(listenerMutex);
    listeners.erase(
        std::remove_if(listeners.begin(), listeners.end(), [id](const auto& e) { return e.first == id; }),
        listeners.end());
}

juce::Colour LoudnessLookAndFeelManager::darkVariant(juce::Colour colour)
{
    // Keep the hue; lift dark colours so they stay visible on a dark background.
    const float brightness = colour.getBrightness();
    return colour.withBrightness(0.35f + 0.65f * brightness).withAlpha(static_cast<juce::uint8>(255));
}

void LoudnessLookAndFeelManager::deriveLocked(bool darkScheme)
{
    dark = darkScheme;
    for (size_t role = 0; role < stored.size(); ++role)
        effective[role] = darkScheme ? darkVariant(stored[role]) : stored[role];
    ++generation;
}

void LoudnessLookAndFeelManager::notifyColourListeners()
{
    const std::lock_guard<std::mutex> lock(listenerMutex);
    for (auto& entry : listeners)
        if (entry.second)
            entry.second();
}
} // namespace ryx
