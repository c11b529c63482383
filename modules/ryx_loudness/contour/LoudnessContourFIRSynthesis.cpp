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

/** Up to four kernels with their weights, summed tap by tap in their order from 0. A term of
    weight 0 (or without a kernel) is left out: adding its zero products would not change the
    sum of finite taps. */
struct WeightedSum
{
    const double* kernels[4] = {};
    double weights[4] = {};
    int count = 0;

    void add(const double* kernel, double weight) noexcept
    {
        if (kernel != nullptr && weight != 0.0)
        {
            kernels[count] = kernel;
            weights[count] = weight;
            ++count;
        }
    }
};

/** out[i] = mix(i, sum over the terms of kernel[i] * weight) for i < n, one pass over the taps.
    The sum starts from 0.0 and adds the terms in order, as separate passes over the taps
    would. */
template <int count, typename Mix>
void mixTerms(double* __restrict out, const WeightedSum& terms, int n, Mix mix) noexcept
{
    const double* k[4] = {terms.kernels[0], terms.kernels[1], terms.kernels[2], terms.kernels[3]};
    const double w[4] = {terms.weights[0], terms.weights[1], terms.weights[2], terms.weights[3]};
    for (int i = 0; i < n; ++i)
    {
        double sum = 0.0;
        if constexpr (count > 0)
            sum += k[0][i] * w[0];
        if constexpr (count > 1)
            sum += k[1][i] * w[1];
        if constexpr (count > 2)
            sum += k[2][i] * w[2];
        if constexpr (count > 3)
            sum += k[3][i] * w[3];
        out[i] = mix(i, sum);
    }
}

template <typename Mix> void mixTerms(double* out, const WeightedSum& terms, int n, Mix mix) noexcept
{
    switch (terms.count)
    {
        case 0:
            mixTerms<0>(out, terms, n, mix);
            break;
        case 1:
            mixTerms<1>(out, terms, n, mix);
            break;
        case 2:
            mixTerms<2>(out, terms, n, mix);
            break;
        case 3:
            mixTerms<3>(out, terms, n, mix);
            break;
        default:
            mixTerms<4>(out, terms, n, mix);
            break;
    }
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
    const double* flat = kernelOrNull(kernelTables().flatState, 0, 0);
    if (flat == nullptr)
    {
        std::fill(kernel, kernel + n, 0.0);
        return;
    }
    const int type = std::clamp(p.type, 0, kLoudnessContourTypeCount - 1);
    const ContourState& state = kernelTables().states[static_cast<std::size_t>(type)];

    if (p.flat)
    {
        const double g = factor(p.gain);
        for (int i = 0; i < n; ++i)
            kernel[i] = flat[i] * g;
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

        // Bilinear interpolation on the grid, corners of weight 0 left out.
        WeightedSum corners;
        const struct
        {
            int row, column;
            double weight;
        } cells[] = {{ra, cb, (1 - fr) * (1 - fc)},
                     {ra, cb1, (1 - fr) * fc},
                     {ra1, cb, fr * (1 - fc)},
                     {ra1, cb1, fr * fc}};
        for (const auto& cell : cells)
            corners.add(kernelOrNull(state, 0, cell.row * 11 + cell.column), cell.weight);

        // Then the flat mix by the difference and the gain, in the same pass.
        const double v = std::abs(c) * 0.5;
        const double g = factor(p.gain);
        if (v >= 1.0)
            mixTerms(kernel, corners, n, [g](int, double sum) { return sum * g; });
        else if (v <= 0.0)
            for (int i = 0; i < n; ++i)
                kernel[i] = flat[i] * g;
        else
            mixTerms(kernel, corners, n,
                     [g, v, flat](int i, double sum) { return (flat[i] * (1.0 - v) + sum * v) * g; });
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
        const double flatGain = p.makeup ? gainOf(kernelTables().flatState, 0, 0) : 0.0;
        const double fg = factor(p.gain + flatGain);
        const double w = p.weight;
        if (w == 0.0 || std::abs(w) < 0.001)
        {
            for (int i = 0; i < n; ++i)
                kernel[i] = flat[i] * fg;
            return;
        }
        const int set = w >= 0.0 ? 0 : 1;
        const double g0 = p.makeup ? gainOf(state, set, i0) : 0.0;
        const double g1 = p.makeup ? gainOf(state, set, i1) : 0.0;
        WeightedSum levelsSum;
        levelsSum.add(kernelOrNull(state, set, i0), (1.0 - fraction) * factor(p.gain + g0));
        levelsSum.add(kernelOrNull(state, set, i1), fraction * factor(p.gain + g1));
        const double aw = std::abs(w);
        mixTerms(kernel, levelsSum, n,
                 [aw, fg, flat](int i, double sum) { return aw * sum + (1.0 - aw) * (flat[i] * fg); });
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
    // The N-point transform reads the taps beyond L as well: they are zero (see kernelWork).
    synthesiseInto(ch.appliedParams, kernel);
    if (phaseMode == 0)
        makeMinimumPhase(minimumPhaseWorkspace, kernel, kernelLength, sampleRate, 1000.0);
    analyser.getFft().forwardPacked(kernel, ch.displaySpectrum.data());
    convolution.transformKernel(kernel, kernelLength, partitions);
}
} // namespace ryx
