/*
 * Converts between linear gains and levels, with both decibel overloads going through one template
 * so that float and double follow the same formulas.
 */
#include <ryx_loudness/framework/PluginNumeric.h>

#include <cmath>
#include <limits>

namespace ryx
{
float loudnessToGain(float value, bool lufs) noexcept
{
    if (value == -std::numeric_limits<float>::infinity())
        return 0.0f;
    if (lufs)
        return std::sqrt(std::pow(10.0f, (value + 0.691f) / 10.0f));
    return std::pow(10.0f, value * 0.05f);
}

namespace
{
template <typename T> T toDecibels(T gain, bool lufs) noexcept
{
    constexpr T minusInf = -std::numeric_limits<T>::infinity();
    if (lufs)
    {
        // Squaring drops the sign, so gains of 1 and -1 both give -0.691; a square that underflows
        // to 0 gives minus infinity.
        const T power = gain * gain;
        if (power == T(0))
            return minusInf;
        return std::log(power) / std::log(T(10)) * T(10) - T(0.691);
    }
    return gain > T(0) ? T(20) * std::log10(gain) : minusInf;
}
} // namespace

float gainToDecibels(float gain, bool lufs) noexcept
{
    return toDecibels(gain, lufs);
}
double gainToDecibels(double gain, bool lufs) noexcept
{
    return toDecibels(gain, lufs);
}

} // namespace ryx
