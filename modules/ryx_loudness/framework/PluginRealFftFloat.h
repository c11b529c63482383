#pragma once

// Real-input FFT of an even size in single precision (FFTW3, float library), for kernel work
// where float precision is enough (minimum-phase conversion). See PluginRealFftCore.

#include <ryx_loudness/framework/PluginRealFftCore.h>

namespace ryx
{
using PluginRealFftFloat = PluginRealFftCore<float>;
} // namespace ryx
