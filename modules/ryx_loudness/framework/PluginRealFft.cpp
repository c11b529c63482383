#include <ryx_loudness/framework/PluginRealFft.h>

#include <fftw3.h>

#include <algorithm>
#include <utility>

namespace ryx
{
namespace
{
fftw_complex* asFftw(std::complex<double>* p) noexcept
{
    return reinterpret_cast<fftw_complex*>(p);
}

// FFTW's new-array execution needs arrays with the SIMD alignment of the arrays it planned with;
// the planning arrays are 64-byte aligned, so any 16-byte aligned array qualifies.
bool fftwAligned(const void* p) noexcept
{
    return fftw_alignment_of(const_cast<double*>(static_cast<const double*>(p))) == 0;
}
} // namespace

std::mutex& PluginRealFft::plannerMutex() noexcept
{
    static std::mutex mutex;
    return mutex;
}

PluginRealFft::~PluginRealFft()
{
    release();
}

PluginRealFft::PluginRealFft(PluginRealFft&& other) noexcept
    : forwardPlan(std::exchange(other.forwardPlan, nullptr))
    , inversePlan(std::exchange(other.inversePlan, nullptr))
    , size(std::exchange(other.size, 0))
    , timeScratch(std::move(other.timeScratch))
    , spectrumScratch(std::move(other.spectrumScratch))
{
}

PluginRealFft& PluginRealFft::operator=(PluginRealFft&& other) noexcept
{
    if (this != &other)
    {
        release();
        forwardPlan = std::exchange(other.forwardPlan, nullptr);
        inversePlan = std::exchange(other.inversePlan, nullptr);
        size = std::exchange(other.size, 0);
        timeScratch = std::move(other.timeScratch);
        spectrumScratch = std::move(other.spectrumScratch);
    }
    return *this;
}

bool PluginRealFft::isValidSize(int n) noexcept
{
    return n >= 2 && n <= (1 << 26) && n % 2 == 0;
}

bool PluginRealFft::prepare(int newSize)
{
    if (newSize == size && isPrepared())
        return true;
    release();
    if (!isValidSize(newSize))
        return false;

    timeScratch.allocate(static_cast<std::size_t>(newSize));
    spectrumScratch.allocate(static_cast<std::size_t>(newSize / 2 + 1));
    {
        const std::lock_guard<std::mutex> lock(plannerMutex());
        forwardPlan =
            fftw_plan_dft_r2c_1d(newSize, timeScratch.data(), asFftw(spectrumScratch.data()), FFTW_ESTIMATE);
        inversePlan = fftw_plan_dft_c2r_1d(newSize, asFftw(spectrumScratch.data()), timeScratch.data(),
                                           FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    }
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        release();
        return false;
    }
    size = newSize;
    timeScratch.clear();
    spectrumScratch.clear();
    return true;
}

void PluginRealFft::release() noexcept
{
    if (forwardPlan != nullptr || inversePlan != nullptr)
    {
        const std::lock_guard<std::mutex> lock(plannerMutex());
        if (forwardPlan != nullptr)
            fftw_destroy_plan(static_cast<fftw_plan>(forwardPlan));
        if (inversePlan != nullptr)
            fftw_destroy_plan(static_cast<fftw_plan>(inversePlan));
    }
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
    timeScratch.release();
    spectrumScratch.release();
}

void PluginRealFft::forward(const double* time, std::complex<double>* spectrum) noexcept
{
    if (!isPrepared())
        return;
    const auto n = static_cast<std::size_t>(size);
    // r2c plans made with FFTW_ESTIMATE keep their input, but the API takes a non-const pointer.
    double* in = const_cast<double*>(time);
    if (!fftwAligned(time))
    {
        std::copy(time, time + n, timeScratch.data());
        in = timeScratch.data();
    }
    if (fftwAligned(spectrum))
    {
        fftw_execute_dft_r2c(static_cast<fftw_plan>(forwardPlan), in, asFftw(spectrum));
        return;
    }
    fftw_execute_dft_r2c(static_cast<fftw_plan>(forwardPlan), in, asFftw(spectrumScratch.data()));
    std::copy(spectrumScratch.data(), spectrumScratch.data() + n / 2 + 1, spectrum);
}

void PluginRealFft::inverse(const std::complex<double>* spectrum, double* time) noexcept
{
    if (!isPrepared())
        return;
    const auto n = static_cast<std::size_t>(size);
    auto* in = const_cast<std::complex<double>*>(spectrum);
    if (!fftwAligned(spectrum))
    {
        std::copy(spectrum, spectrum + n / 2 + 1, spectrumScratch.data());
        in = spectrumScratch.data();
    }
    if (fftwAligned(time))
    {
        fftw_execute_dft_c2r(static_cast<fftw_plan>(inversePlan), asFftw(in), time);
        return;
    }
    fftw_execute_dft_c2r(static_cast<fftw_plan>(inversePlan), asFftw(in), timeScratch.data());
    std::copy(timeScratch.data(), timeScratch.data() + n, time);
}

void PluginRealFft::forwardPacked(const double* time, double* packed) noexcept
{
    if (!isPrepared())
        return;
    const int half = size / 2;
    std::complex<double>* bins = spectrumScratch.data();
    double* in = const_cast<double*>(time);
    if (!fftwAligned(time))
    {
        std::copy(time, time + size, timeScratch.data());
        in = timeScratch.data();
    }
    fftw_execute_dft_r2c(static_cast<fftw_plan>(forwardPlan), in, asFftw(bins));
    packed[0] = bins[0].real();
    packed[1] = bins[half].real();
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
    const int half = size / 2;
    std::complex<double>* bins = spectrumScratch.data();
    bins[0] = {packed[0], 0.0};
    bins[half] = {packed[1], 0.0};
    for (int k = 1; k < half; ++k)
        bins[k] = {packed[2 * k], packed[2 * k + 1]};
    if (fftwAligned(time))
    {
        fftw_execute_dft_c2r(static_cast<fftw_plan>(inversePlan), asFftw(bins), time);
        return;
    }
    fftw_execute_dft_c2r(static_cast<fftw_plan>(inversePlan), asFftw(bins), timeScratch.data());
    std::copy(timeScratch.data(), timeScratch.data() + size, time);
}
} // namespace ryx
