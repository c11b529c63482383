// Kernel synthesis by level: interpolation of the loaded kernels, the flat mix, the gain, the
// optional minimum-phase conversion and the transform into the spectrum the convolution uses. A
// kernel is first described by its recipe (which loaded kernels, weights and factors make it);
// a kernel whose recipe equals the channel's last one is copied instead of built again.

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

using Recipe = LoudnessContourFIR::KernelRecipe;

/** Adds a term of up to four to the recipe's sum. A term of weight 0 (or without a kernel) is
    left out: adding its zero products would not change the sum of finite taps. */
void addTerm(Recipe& recipe, const double* kernel, double weight) noexcept
{
    if (kernel != nullptr && weight != 0.0)
    {
        recipe.kernels[static_cast<std::size_t>(recipe.count)] = kernel;
        recipe.weights[static_cast<std::size_t>(recipe.count)] = weight;
        ++recipe.count;
    }
}

/** out[i] = mix(i, sum over the terms of kernel[i] * weight) for i < n, one pass over the taps.
    The sum starts from 0.0 and adds the terms in order, as separate passes over the taps
    would. */
template <int count, typename Mix>
void mixTerms(double* __restrict out, const Recipe& terms, int n, Mix mix) noexcept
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

template <typename Mix> void mixTerms(double* out, const Recipe& terms, int n, Mix mix) noexcept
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

bool LoudnessContourFIR::KernelRecipe::operator==(const KernelRecipe& o) const noexcept
{
    if (mix == Mix::unknown || mix != o.mix || count != o.count || scale != o.scale || share != o.share)
        return false;
    for (int t = 0; t < count; ++t)
        if (kernels[static_cast<std::size_t>(t)] != o.kernels[static_cast<std::size_t>(t)] ||
            weights[static_cast<std::size_t>(t)] != o.weights[static_cast<std::size_t>(t)])
            return false;
    return true;
}

LoudnessContourFIR::KernelRecipe LoudnessContourFIR::recipeFor(const KernelParams& p) const
{
    using Mix = KernelRecipe::Mix;
    KernelRecipe recipe;
    if (kernelOrNull(kernelTables().flatState, 0, 0) == nullptr)
    {
        recipe.mix = Mix::silence;
        return recipe;
    }
    const int type = std::clamp(p.type, 0, kLoudnessContourTypeCount - 1);
    const ContourState& state = kernelTables().states[static_cast<std::size_t>(type)];

    if (p.flat)
    {
        recipe.mix = Mix::flat;
        recipe.scale = factor(p.gain);
        return recipe;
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

        // Then the flat mix by the difference and the gain.
        const double v = std::abs(c) * 0.5;
        recipe.scale = factor(p.gain);
        if (v <= 0.0)
        {
            recipe.mix = Mix::flat;
            return recipe;
        }
        recipe.mix = v >= 1.0 ? Mix::sum : Mix::sumAndFlat;
        recipe.share = v >= 1.0 ? 0.0 : v;

        // Bilinear interpolation on the grid, corners of weight 0 left out.
        const struct
        {
            int row, column;
            double weight;
        } cells[] = {{ra, cb, (1 - fr) * (1 - fc)},
                     {ra, cb1, (1 - fr) * fc},
                     {ra1, cb, fr * (1 - fc)},
                     {ra1, cb1, fr * fc}};
        for (const auto& cell : cells)
            addTerm(recipe, kernelOrNull(state, 0, cell.row * 11 + cell.column), cell.weight);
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
        recipe.scale = factor(p.gain + flatGain);
        const double w = p.weight;
        if (w == 0.0 || std::abs(w) < 0.001)
        {
            recipe.mix = Mix::flat;
            return recipe;
        }
        const int set = w >= 0.0 ? 0 : 1;
        const double g0 = p.makeup ? gainOf(state, set, i0) : 0.0;
        const double g1 = p.makeup ? gainOf(state, set, i1) : 0.0;
        recipe.mix = Mix::weighted;
        recipe.share = std::abs(w);
        addTerm(recipe, kernelOrNull(state, set, i0), (1.0 - fraction) * factor(p.gain + g0));
        addTerm(recipe, kernelOrNull(state, set, i1), fraction * factor(p.gain + g1));
    }
    return recipe;
}

void LoudnessContourFIR::synthesiseInto(const KernelRecipe& recipe, double* kernel) const
{
    using Mix = KernelRecipe::Mix;
    const int n = kernelLength;
    const double* flat = kernelOrNull(kernelTables().flatState, 0, 0);
    const double g = recipe.scale;
    const double share = recipe.share;
    if (flat == nullptr || recipe.mix == Mix::silence || recipe.mix == Mix::unknown)
        std::fill(kernel, kernel + n, 0.0);
    else if (recipe.mix == Mix::flat)
        for (int i = 0; i < n; ++i)
            kernel[i] = flat[i] * g;
    else if (recipe.mix == Mix::sum)
        mixTerms(kernel, recipe, n, [g](int, double sum) { return sum * g; });
    else if (recipe.mix == Mix::sumAndFlat)
        mixTerms(kernel, recipe, n,
                 [g, share, flat](int i, double sum) { return (flat[i] * (1.0 - share) + sum * share) * g; });
    else
        mixTerms(kernel, recipe, n,
                 [g, share, flat](int i, double sum) { return share * sum + (1.0 - share) * (flat[i] * g); });
}

void LoudnessContourFIR::synthesiseKernelTaps(const KernelParams& params, double* out, bool applyPhaseMode)
{
    if (kernelLength == 0)
        return;
    synthesiseInto(recipeFor(params), kernelWork.data());
    if (applyPhaseMode && phaseMode == 0)
        makeMinimumPhase(minimumPhaseWorkspace, kernelWork.data(), kernelLength, sampleRate, 1000.0);
    std::copy(kernelWork.data(), kernelWork.data() + kernelLength, out);
}

void LoudnessContourFIR::synthesise(int c, const KernelRecipe& recipe, double* partitions)
{
    if (channels.empty() || kernelLength == 0)
        return;
    Channel& ch = channels[static_cast<std::size_t>(c)];
    double* kernel = kernelWork.data();
    // The N-point transform reads the taps beyond L as well: they are zero (see kernelWork).
    synthesiseInto(recipe, kernel);
    ch.builtRecipe = recipe;
    if (phaseMode == 0)
        makeMinimumPhase(minimumPhaseWorkspace, kernel, kernelLength, sampleRate, 1000.0);
    analyser.getFft().forwardPacked(kernel, ch.displaySpectrum.data());
    convolution.transformKernel(kernel, kernelLength, partitions);
}
} // namespace ryx
