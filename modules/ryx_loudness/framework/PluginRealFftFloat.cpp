/*
 * Makes and runs single-precision real FFTs with one forward and one inverse FFTW plan. prepare()
 * allocates two scratch arrays and plans on them; forward() and inverse() then work on the
 * caller's arrays, replacing a misaligned one by its scratch. Size rules and the planner lock come
 * from PluginRealFft, so planning here also excludes planning in double precision. The scratch is
 * shared, so one object serves one thread at a time.
 */
#include <ryx_loudness/framework/PluginRealFft.h>
#include <ryx_loudness/framework/PluginRealFftFloat.h>

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace ryx
{
namespace
{
fftwf_complex* asFftw(std::complex<float>* p) noexcept
{
    return reinterpret_cast<fftwf_complex*>(p);
}

// New-array execution needs arrays with the SIMD alignment of the planning arrays (64-byte
// aligned), so any 16-byte aligned array qualifies.
bool fftwAligned(const void* p) noexcept
{
    return fftwf_alignment_of(const_cast<float*>(static_cast<const float*>(p))) == 0;
}
} // namespace

PluginRealFftFloat::~PluginRealFftFloat()
{
    release();
}

// The source ends with null plans and size 0, so its destructor frees nothing that now belongs
// here.
PluginRealFftFloat::PluginRealFftFloat(PluginRealFftFloat&& other) noexcept
    : forwardPlan(std::exchange(other.forwardPlan, nullptr))
    , inversePlan(std::exchange(other.inversePlan, nullptr))
    , size(std::exchange(other.size, 0))
    , timeScratch(std::move(other.timeScratch))
    , spectrumScratch(std::move(other.spectrumScratch))
{
}

PluginRealFftFloat& PluginRealFftFloat::operator=(PluginRealFftFloat&& other) noexcept
{
    if (this != &other)
    {
        // Frees the plans held so far before their pointers are replaced.
        release();
        forwardPlan = std::exchange(other.forwardPlan, nullptr);
        inversePlan = std::exchange(other.inversePlan, nullptr);
        size = std::exchange(other.size, 0);
        timeScratch = std::move(other.timeScratch);
        spectrumScratch = std::move(other.spectrumScratch);
    }
    return *this;
}

bool PluginRealFftFloat::prepare(int newSize)
{
    // Asking for the current size again costs no planning and leaves the scratch contents alone.
    if (newSize == size && isPrepared())
        return true;
    release();
    if (!PluginRealFft::isValidSize(newSize))
        return false;

    // Allocated before planning, because the plans are made for the alignment of these arrays.
    timeScratch.allocate(static_cast<std::size_t>(newSize));
    spectrumScratch.allocate(static_cast<std::size_t>(newSize / 2 + 1));
    {
        // FFTW_ESTIMATE: the plan depends only on the size, so every run computes the same
        // rounding (measured plans differ from run to run and take seconds to make at 2^16).
        const std::lock_guard<std::mutex> lock(PluginRealFft::plannerMutex());
        forwardPlan =
            fftwf_plan_dft_r2c_1d(newSize, timeScratch.data(), asFftw(spectrumScratch.data()), FFTW_ESTIMATE);
        inversePlan =
            fftwf_plan_dft_c2r_1d(newSize, asFftw(spectrumScratch.data()), timeScratch.data(), FFTW_ESTIMATE);
    }
    // One plan may exist without the other; release() tests each pointer and destroys what was
    // made.
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        release();
        return false;
    }
    // Comes last because a nonzero size is what lets the transforms run.
    size = newSize;
    timeScratch.clear();
    spectrumScratch.clear();
    return true;
}

void PluginRealFftFloat::release() noexcept
{
    // Destroying a plan needs the planner lock too; without plans there is nothing to guard and no
    // lock is taken.
    if (forwardPlan != nullptr || inversePlan != nullptr)
    {
        const std::lock_guard<std::mutex> lock(PluginRealFft::plannerMutex());
        if (forwardPlan != nullptr)
            fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
        if (inversePlan != nullptr)
            fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
    }
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
    timeScratch.release();
    spectrumScratch.release();
}

void PluginRealFftFloat::forward(const float* time, std::complex<float>* spectrum) noexcept
{
    if (!isPrepared())
        return;
    const auto n = static_cast<std::size_t>(size);
    // Out-of-place r2c plans keep their input, but the API takes a non-const pointer.
    float* in = const_cast<float*>(time);
    if (!fftwAligned(time))
    {
        std::copy(time, time + n, timeScratch.data());
        in = timeScratch.data();
    }
    // Writing straight into the caller's array saves copying n / 2 + 1 bins, 513 of them for n =
    // 1024.
    if (fftwAligned(spectrum))
    {
        fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan), in, asFftw(spectrum));
        return;
    }
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan), in, asFftw(spectrumScratch.data()));
    std::copy(spectrumScratch.data(), spectrumScratch.data() + n / 2 + 1, spectrum);
}

// The inverse plan was made without FFTW_PRESERVE_INPUT, so an aligned spectrum may be overwritten
// by the transform. A caller that needs the bins afterwards must keep its own copy.
void PluginRealFftFloat::inverse(std::complex<float>* spectrum, float* time) noexcept
{
    if (!isPrepared())
        return;
    const auto n = static_cast<std::size_t>(size);
    std::complex<float>* in = spectrum;
    if (!fftwAligned(spectrum))
    {
        std::copy(spectrum, spectrum + n / 2 + 1, spectrumScratch.data());
        in = spectrumScratch.data();
    }
    // The result goes through the time scratch only when the destination is misaligned.
    if (fftwAligned(time))
    {
        fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan), asFftw(in), time);
        return;
    }
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan), asFftw(in), timeScratch.data());
    std::copy(timeScratch.data(), timeScratch.data() + n, time);
}
} // namespace ryx
