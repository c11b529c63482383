// Kernel synthesis by level: interpolation of the loaded kernels, the flat mix, the gain, the
// optional minimum-phase conversion and the transform into the spectrum the convolution uses.

#include <ryx_loudness/contour/LoudnessContourFIR.h>
#include <ryx_loudness/framework/PluginSpectrumFunctions.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
double factor(double db)
{
    return std::isinf(db) && db < 0.0 ? 0.0 : std::pow(10.0, db / 20.0);
}

void scaleCopy(double* out, const double* in, double gain, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i] * gain;
}

void addScaled(double* out, const double* in, double gain, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] += in[i] * gain;
}

/** Level index and fraction on the 20 .. 120 dB grid (index 0 .. 10). */
void gridPosition(double level, int& index, double& fraction)
{
    const double x = level / 10.0 - 2.0;
    index = static_cast<int>(std::floor(x));
    fraction = x - index;
    if (fraction <= 0.000001)
        fraction = 0.0;
    else if (fraction >= 0.999999)
        fraction = 1.0;
    index = std::clamp(index, 0, 10);
}

const double* kernelOrNull(const LoudnessContourFIR::ContourState& state, int set, int index)
{
    const auto& list = state.kernels[static_cast<std::size_t>(set)];
    if (index < 0 || static_cast<std::size_t>(index) >= list.size() ||
        list[static_cast<std::size_t>(index)].empty())
        return nullptr;
    return list[static_cast<std::size_t>(index)].data();
}

double gainOf(const LoudnessContourFIR::ContourState& state, int set, int index)
{
    const auto& list = state.gains[static_cast<std::size_t>(set)];
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : 0.0;
}
} // namespace

void LoudnessContourFIR::synthesiseInto(const KernelParams& p, double* kernel)
{
    const int n = kernelLength;
    const double* flat = kernelOrNull(flatState, 0, 0);
    std::fill(kernel, kernel + paddedSize, 0.0);
    if (flat == nullptr)
        return;
    const int type = std::clamp(p.type, 0, kLoudnessContourTypeCount - 1);
    const ContourState& state = states[static_cast<std::size_t>(type)];

    if (p.flat)
    {
        scaleCopy(kernel, flat, factor(p.gain), n);
        return;
    }

    if constexpr (isGainProduct())
    {
        const float b = p.level + p.difference;
        const double c = std::clamp(static_cast<double>(p.level) - static_cast<double>(b), -100.0, 100.0);
        double d = b;
        const double upper = std::min(120.0, 120.0 - c), lower = std::max(20.0, 20.0 - c);
        if (d > upper)
            d = upper;
        else if (d < lower)
            d = lower;
        const double rowLevel = std::clamp(d, 20.0, 120.0);
        const double columnLevel = std::clamp(c + d, 20.0, 120.0);
        int ra = 0, cb = 0;
        double fr = 0.0, fc = 0.0;
        gridPosition(rowLevel, ra, fr);
        gridPosition(columnLevel, cb, fc);
        const int ra1 = std::min(ra + 1, 10), cb1 = std::min(cb + 1, 10);

        double* sum = timeBlock.data();
        std::fill(sum, sum + n, 0.0);
        const struct
        {
            int row, column;
            double weight;
        } corners[] = {{ra, cb, (1 - fr) * (1 - fc)},
                       {ra, cb1, (1 - fr) * fc},
                       {ra1, cb, fr * (1 - fc)},
                       {ra1, cb1, fr * fc}};
        for (const auto& corner : corners)
            if (corner.weight != 0.0)
                if (const double* k = kernelOrNull(state, 0, corner.row * 11 + corner.column))
                    addScaled(sum, k, corner.weight, n);

        const double v = std::abs(c) * 0.5;
        if (v >= 1.0)
            std::copy(sum, sum + n, kernel);
        else if (v <= 0.0)
            std::copy(flat, flat + n, kernel);
        else
        {
            scaleCopy(kernel, flat, 1.0 - v, n);
            addScaled(kernel, sum, v, n);
        }
        const double g = factor(p.gain);
        for (int i = 0; i < n; ++i)
            kernel[i] *= g;
    }
    else
    {
        const int levels = static_cast<int>(state.kernels[0].size());
        int i0 = 0, i1 = 0;
        double fraction = 0.0;
        if (levels < 2 || p.level < 20.0f)
            i0 = i1 = 0;
        else if (p.level >= 120.0f)
            i0 = i1 = levels - 1;
        else
        {
            const int k = static_cast<int>(std::floor(p.level / 10.0));
            i0 = k - 2;
            i1 = k - 1;
            fraction = (p.level - 10.0 * k) / 10.0;
        }
        double* scaledFlat = secondKernelWork.data();
        const double flatGain = p.makeup ? gainOf(flatState, 0, 0) : 0.0;
        scaleCopy(scaledFlat, flat, factor(p.gain + flatGain), n);
        const double w = p.weight;
        if (w == 0.0 || std::abs(w) < 0.001)
        {
            std::copy(scaledFlat, scaledFlat + n, kernel);
            return;
        }
        const int set = w >= 0.0 ? 0 : 1;
        const double g0 = p.makeup ? gainOf(state, set, i0) : 0.0;
        const double g1 = p.makeup ? gainOf(state, set, i1) : 0.0;
        if (const double* k0 = kernelOrNull(state, set, i0))
            addScaled(kernel, k0, (1.0 - fraction) * factor(p.gain + g0), n);
        if (const double* k1 = kernelOrNull(state, set, i1))
            addScaled(kernel, k1, fraction * factor(p.gain + g1), n);
        const double aw = std::abs(w);
        for (int i = 0; i < n; ++i)
            kernel[i] = aw * kernel[i] + (1.0 - aw) * scaledFlat[i];
    }
}

void LoudnessContourFIR::synthesiseKernelTaps(const KernelParams& params, double* out, bool applyPhaseMode)
{
    if (kernelLength == 0)
        return;
    synthesiseInto(params, kernelWork.data());
    if (applyPhaseMode && phaseMode == 0)
        makeMinimumPhase(minimumPhaseWorkspace, kernelWork.data(), kernelLength, sampleRate, 1000.0);
    std::copy(kernelWork.data(), kernelWork.data() + kernelLength, out);
}

void LoudnessContourFIR::synthesise(int c, double* partitions)
{
    if (channels.empty() || kernelLength == 0)
        return;
    Channel& ch = channels[static_cast<std::size_t>(c)];
    double* kernel = kernelWork.data();
    synthesiseInto(ch.appliedParams, kernel);
    if (phaseMode == 0)
        makeMinimumPhase(minimumPhaseWorkspace, kernel, kernelLength, sampleRate, 1000.0);
    std::fill(kernel + kernelLength, kernel + paddedSize, 0.0);
    analyser.getFft().forwardPacked(kernel, ch.displaySpectrum.data());
    convolution.transformKernel(kernel, kernelLength, partitions);
}
} // namespace ryx
