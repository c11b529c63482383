/*
 * Turns a dB magnitude grid into half of a symmetric FIR kernel plus a level value, using FFTW's
 * real-even transform in both directions. A plan for the grid size must be prepared before a
 * design runs; the designs then share the plans read-only and keep their working arrays to
 * themselves. Within a design, each pass goes from the sampled target to windowed taps and back to
 * their response, which steers the next pass and finally the gain sum.
 */
#include "KernelDesign.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace ryx::kernels
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kKaiserBeta = 5.0;
constexpr int kCorrections = 3;
constexpr double kMaxCorrectionDb = 12.0;
constexpr double kCorrectionFloorDb = -80.0;

struct FftwFree
{
    void operator()(double* p) const { fftw_free(p); }
};
using FftwArray = std::unique_ptr<double[], FftwFree>;

FftwArray makeArray(int n)
{
    auto* p = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<std::size_t>(n)));
    if (p == nullptr)
        throw std::bad_alloc();
    std::fill(p, p + n, 0.0);
    return FftwArray(p);
}

// Power series: each term is the previous one times q / k^2, so no factorial is formed. It stops
// once a term no longer matters in double precision.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200 && term > 1e-17 * sum; ++k)
    {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

double responseAt(const std::vector<double>& half0, double f, double fs)
{
    // half0[j] is tap j away from the centre.
    double sum = half0[0];
    const double w = 2.0 * kPi * f / fs;
    for (std::size_t j = 1; j < half0.size(); ++j)
        sum += 2.0 * half0[j] * std::cos(w * static_cast<double>(j));
    return sum;
}
} // namespace

RealEvenTransforms::~RealEvenTransforms()
{
    for (auto& [points, plan] : plans)
        fftw_destroy_plan(plan);
}

// The scratch arrays may be freed on return because execute passes its own. The plan is made for
// separate input and output, so execute must never get the same array twice.
void RealEvenTransforms::prepare(int points)
{
    if (plans.count(points) != 0)
        return;
    FftwArray in = makeArray(points), out = makeArray(points);
    fftw_plan plan = fftw_plan_r2r_1d(points, in.get(), out.get(), FFTW_REDFT00, FFTW_ESTIMATE);
    if (plan == nullptr)
        throw std::runtime_error("FFTW could not plan the transform");
    plans.emplace(points, plan);
}

void RealEvenTransforms::execute(int points, double* in, double* out) const
{
    // A size that was never prepared makes at() throw std::out_of_range.
    fftw_execute_r2r(plans.at(points), in, out);
}

int gridPointsForTaps(int taps)
{
    // For 257 taps the loop passes 1024, which is below 1028, and stops at 2048, giving 1025
    // points.
    int m = 1;
    while (m < 4 * taps)
        m *= 2;
    return m / 2 + 1;
}

DesignedKernel unitImpulse(int taps)
{
    DesignedKernel k;
    k.half.assign(static_cast<std::size_t>((taps + 1) / 2), 0.0);
    k.half.back() = 1.0;
    return k;
}

DesignedKernel designKernel(const RealEvenTransforms& transforms, const std::vector<double>& targetDb,
                            int taps, double sampleRate)
{
    const int points = static_cast<int>(targetDb.size());
    const int m = 2 * (points - 1);
    const int halfLength = (taps - 1) / 2; // taps on each side of the centre
    const double binHz = sampleRate / m;

    std::vector<double> window(static_cast<std::size_t>(halfLength + 1));
    const double i0Beta = besselI0(kKaiserBeta);
    for (int j = 0; j <= halfLength; ++j)
    {
        // Dividing by halfLength + 1 keeps r below 1, so the outermost tap still has a weight
        // above zero.
        const double r = halfLength > 0 ? static_cast<double>(j) / (halfLength + 1) : 0.0;
        window[static_cast<std::size_t>(j)] = besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / i0Beta;
    }

    FftwArray sampled = makeArray(points), time = makeArray(points), response = makeArray(points);
    std::vector<double> target(static_cast<std::size_t>(points));
    for (int k = 0; k < points; ++k)
        target[static_cast<std::size_t>(k)] = std::pow(10.0, targetDb[static_cast<std::size_t>(k)] / 20.0);
    std::copy(target.begin(), target.end(), sampled.get());

    std::vector<double> half0(static_cast<std::size_t>(halfLength + 1));
    auto realise = [&]
    {
        // The out-of-place transform leaves sampled intact, which matters because the corrections
        // accumulate in it from pass to pass.
        transforms.execute(points, sampled.get(), time.get());
        std::fill(response.get(), response.get() + points, 0.0);
        for (int j = 0; j <= halfLength; ++j)
        {
            // FFTW does not normalise: a forward and backward pair multiplies by m, so it is
            // divided out here.
            half0[static_cast<std::size_t>(j)] = time[j] / m * window[static_cast<std::size_t>(j)];
            response[j] = half0[static_cast<std::size_t>(j)];
        }
        transforms.execute(points, response.get(), time.get()); // time now holds H(f_k), real
    };

    realise();
    const double maxRatio = std::pow(10.0, kMaxCorrectionDb / 20.0);
    const double floorLinear = std::pow(10.0, kCorrectionFloorDb / 20.0);
    for (int pass = 0; pass < kCorrections; ++pass)
    {
        for (int k = 0; k < points; ++k)
        {
            const double want = target[static_cast<std::size_t>(k)];
            if (want < floorLinear)
                continue;
            const double got = std::abs(time[k]);
            // With want 1.0 and got 0.1 the ratio 10 is cut to about 3.98. The 1e-12 floor avoids
            // division by zero at a null.
            const double ratio = std::clamp(want / std::max(got, 1e-12), 1.0 / maxRatio, maxRatio);
            sampled[k] *= ratio;
        }
        realise();
    }

    const double at1k = responseAt(half0, 1000.0, sampleRate);
    // The sign is kept, so a negative response at 1 kHz also becomes +1.
    const double scale = std::abs(at1k) > 1e-12 ? 1.0 / at1k : 1.0;

    const double top = std::min(20000.0, 0.45 * sampleRate);
    double powerSum = 0.0, weightSum = 0.0;
    for (int k = 1; k < points; ++k)
    {
        const double f = k * binHz;
        if (f < 20.0 || f > top)
            continue;
        // time still holds the response of the last realise call, before scaling.
        const double h = time[k] * scale;
        powerSum += h * h / f;
        weightSum += 1.0 / f;
    }

    DesignedKernel out;
    out.gainDb = weightSum > 0.0 && powerSum > 0.0
                     ? static_cast<float>(-10.0 * std::log10(powerSum / weightSum))
                     : 0.0f;
    out.half.resize(static_cast<std::size_t>(halfLength + 1));
    // half0 runs outwards from the centre, so it is reversed to put the centre tap last.
    for (int i = 0; i <= halfLength; ++i)
        out.half[static_cast<std::size_t>(i)] = half0[static_cast<std::size_t>(halfLength - i)] * scale;
    return out;
}
} // namespace ryx::kernels
