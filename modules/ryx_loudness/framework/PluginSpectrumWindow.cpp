/*
 * Builds analysis windows and returns their sum, which the analyser uses as its normalising
 * divisor. Hann, Hamming and Blackman come from JUCE's tables, while Kaiser is evaluated sample by
 * sample through besselI0.
 */
#include <ryx_loudness/framework/PluginSpectrumWindow.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace ryx
{
double besselI0(double x) noexcept
{
    const double ax = std::abs(x);
    if (ax < 3.75)
    {
        const double t = x / 3.75;
        const double y = t * t;
        return 1.0 +
               y * (3.5156229 +
                    y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.0360768 + y * 0.0045813)))));
    }
    // The large-argument series runs in 3.75 / |x|, which stays within 0 to 1 here; the growth is
    // carried by the exponential factor.
    const double y = 3.75 / ax;
    return (std::exp(ax) / std::sqrt(ax)) *
           (0.39894228 +
            y * (0.01328592 +
                 y * (0.00225319 +
                      y * (-0.00157565 +
                           y * (0.00916281 + y * (-0.02057706 +
                                                  y * (0.02635537 + y * (-0.01647633 + y * 0.00392377))))))));
}

double fillAnalysisWindow(double* window, int size, int windowType, double kaiserBeta) noexcept
{
    if (size <= 0)
        return 0.0;
    // Handled apart because the Kaiser centre would be 0 and the division by it undefined.
    if (size == 1)
    {
        window[0] = 1.0;
        return 1.0;
    }

    using Juce = juce::dsp::WindowingFunction<double>;
    const auto n = static_cast<std::size_t>(size);
    switch (static_cast<PluginWindowType>(windowType))
    {
        case PluginWindowType::hann:
            Juce::fillWindowingTables(window, n, Juce::hann, true);
            break;
        case PluginWindowType::hamming:
            Juce::fillWindowingTables(window, n, Juce::hamming, true);
            break;
        case PluginWindowType::blackman:
            Juce::fillWindowingTables(window, n, Juce::blackman, true);
            break;
        case PluginWindowType::kaiser:
        {
            const double centre = (size - 1) * 0.5;
            const double norm = besselI0(kaiserBeta);
            for (int i = 0; i < size; ++i)
            {
                // Runs from -1 to 1 across the window. For size 5 the centre is 2 and r is -1,
                // -0.5, 0, 0.5, 1, so the middle sample is 1 and both ends are 1 / I0(beta).
                const double r = (i - centre) / centre;
                window[i] = besselI0(kaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            }
            break;
        }
        case PluginWindowType::rectangular:
        default:
            std::fill(window, window + size, 1.0);
            break;
    }

    // Summed from the finished samples because the Kaiser total depends on beta and is not simply
    // the size.
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += window[i];
    return sum;
}
} // namespace ryx
