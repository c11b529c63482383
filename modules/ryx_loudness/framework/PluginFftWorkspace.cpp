/*
 * Sizes an FFT and its three buffers together, so that they are either all ready or all released.
 */
#include <ryx_loudness/framework/PluginFftWorkspace.h>

namespace ryx
{
bool PluginFftWorkspace::prepare(int newKernelLength, int newFftSize)
{
    // Releasing first means that a rejected size leaves both sizes at 0 and isPrepared() false.
    release();
    if (newKernelLength < 1 || newKernelLength > newFftSize || !fft.prepare(newFftSize))
        return false;
    kernelLength = newKernelLength;
    fftSize = newFftSize;
    const auto m = static_cast<std::size_t>(newFftSize);
    time.allocate(m);
    // A real FFT of 1024 points has 513 distinct bins.
    spectrum.allocate(m / 2 + 1);
    scratch.allocate(m);
    return true;
}

void PluginFftWorkspace::release() noexcept
{
    fft.release();
    time.release();
    spectrum.release();
    scratch.release();
    kernelLength = 0;
    fftSize = 0;
}
} // namespace ryx
