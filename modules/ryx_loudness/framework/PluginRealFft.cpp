/*
 * Converts between real samples and the packed bin order by way of the spectrum scratch, so input
 * and output may share one array.
 */
#include <ryx_loudness/framework/PluginRealFft.h>

namespace ryx
{
void PluginRealFft::forwardPacked(const double* time, double* packed) noexcept
{
    if (!isPrepared())
        return;
    const int half = getSize() / 2;
    forwardIntoScratch(time);
    const std::complex<double>* bins = getSpectrumScratch();
    packed[0] = bins[0].real();
    packed[1] = bins[half].real();
    // For N = 8, half is 4: bins 1 to 3 fill packed[2] to packed[7], behind DC and Nyquist.
    for (int k = 1; k < half; ++k)
    {
        packed[2 * k] = bins[k].real();
        packed[2 * k + 1] = bins[k].imag();
    }
}

void PluginRealFft::inversePacked(const double* packed, double* time) noexcept
{
    if (!isPrepared())
        return;
    const int half = getSize() / 2;
    std::complex<double>* bins = getSpectrumScratch();
    bins[0] = {packed[0], 0.0};
    bins[half] = {packed[1], 0.0};
    for (int k = 1; k < half; ++k)
        bins[k] = {packed[2 * k], packed[2 * k + 1]};
    inverseFromScratch(time);
}
} // namespace ryx
