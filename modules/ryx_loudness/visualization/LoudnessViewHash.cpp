/*
 * Folds each added value into one running hash: the typed adders pass its raw bytes to a single
 * mixing step, so the order of the calls counts.
 */
#include <ryx_loudness/visualization/LoudnessViewHash.h>

#include <ryx_loudness/visualization/LoudnessGeometryCacheKey.h>

namespace ryx
{
void LoudnessViewHash::mix(const void* bytes, unsigned size) noexcept
{
    h = LoudnessGeometryCacheKey::combine(h, LoudnessGeometryCacheKey::fnv1a(bytes, size));
}

void LoudnessViewHash::addInt(int value) noexcept
{
    mix(&value, sizeof value);
}

void LoudnessViewHash::addFloat(float value) noexcept
{
    // -0 equals 0 though its bytes differ, so the comparison swaps in +0 before hashing.
    const float normalised = value == 0.0f ? 0.0f : value;
    mix(&normalised, sizeof normalised);
}

void LoudnessViewHash::addBool(bool value) noexcept
{
    mix(&value, sizeof value);
}

void LoudnessViewHash::addCount(std::uint64_t count) noexcept
{
    mix(&count, sizeof count);
}

void LoudnessViewHash::addColour(std::uint32_t argb) noexcept
{
    mix(&argb, sizeof argb);
}
} // namespace ryx
