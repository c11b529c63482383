/*
 * Plans and runs real FFTs for float and double through one template, with the Fftw
 * specialisations choosing the matching FFTW library. prepare() allocates the scratch arrays, then
 * makes one forward and two inverse plans on them; until it succeeds, the public transforms return
 * without touching their output. Each transform runs a plan directly on the caller's arrays when
 * they have the alignment the plans need, and goes through the scratch arrays otherwise. Because
 * the scratch is shared by all transforms of an object, two of them must not overlap in time.
 */
#include <ryx_loudness/framework/PluginRealFftCore.h>

#include <ryx_loudness/framework/PluginFftWisdom.h>

#include <fftw3.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace ryx
{
namespace
{
// One lock for both precisions' planners.
std::mutex& sharedPlannerMutex() noexcept
{
    // A static inside a plain function gives both template instantiations the same mutex; a static
    // member of the template would give one per precision.
    static std::mutex mutex;
    return mutex;
}

// The FFTW entry points of one precision.
template <typename Real> struct Fftw;

// Plans travel as void* outside these wrappers, so the class needs no FFTW type in its header;
// each wrapper casts back to its own precision's plan type.
template <> struct Fftw<double>
{
    using Plan = fftw_plan;
    static fftw_complex* complex(std::complex<double>* p) noexcept
    {
        return reinterpret_cast<fftw_complex*>(p);
    }
    static Plan planForward(int n, double* in, std::complex<double>* out, unsigned flags)
    {
        return fftw_plan_dft_r2c_1d(n, in, complex(out), flags);
    }
    static Plan planInverse(int n, std::complex<double>* in, double* out, unsigned flags)
    {
        return fftw_plan_dft_c2r_1d(n, complex(in), out, flags);
    }
    static void forward(void* plan, double* in, std::complex<double>* out) noexcept
    {
        fftw_execute_dft_r2c(static_cast<Plan>(plan), in, complex(out));
    }
    static void inverse(void* plan, std::complex<double>* in, double* out) noexcept
    {
        fftw_execute_dft_c2r(static_cast<Plan>(plan), complex(in), out);
    }
    static void destroy(void* plan) noexcept { fftw_destroy_plan(static_cast<Plan>(plan)); }
    static bool aligned(const void* p) noexcept
    {
        // Zero means the address has the SIMD alignment FFTW wants. The cast only satisfies the
        // parameter type; nothing is read or written through the pointer.
        return fftw_alignment_of(const_cast<double*>(static_cast<const double*>(p))) == 0;
    }
};

template <> struct Fftw<float>
{
    using Plan = fftwf_plan;
    static fftwf_complex* complex(std::complex<float>* p) noexcept
    {
        return reinterpret_cast<fftwf_complex*>(p);
    }
    static Plan planForward(int n, float* in, std::complex<float>* out, unsigned flags)
    {
        return fftwf_plan_dft_r2c_1d(n, in, complex(out), flags);
    }
    static Plan planInverse(int n, std::complex<float>* in, float* out, unsigned flags)
    {
        return fftwf_plan_dft_c2r_1d(n, complex(in), out, flags);
    }
    static void forward(void* plan, float* in, std::complex<float>* out) noexcept
    {
        fftwf_execute_dft_r2c(static_cast<Plan>(plan), in, complex(out));
    }
    static void inverse(void* plan, std::complex<float>* in, float* out) noexcept
    {
        fftwf_execute_dft_c2r(static_cast<Plan>(plan), complex(in), out);
    }
    static void destroy(void* plan) noexcept { fftwf_destroy_plan(static_cast<Plan>(plan)); }
    static bool aligned(const void* p) noexcept
    {
        return fftwf_alignment_of(const_cast<float*>(static_cast<const float*>(p))) == 0;
    }
};
} // namespace

template <typename Real> std::mutex& PluginRealFftCore<Real>::plannerMutex() noexcept
{
    return sharedPlannerMutex();
}

template <typename Real> PluginRealFftCore<Real>::~PluginRealFftCore()
{
    release();
}

// The plans stay usable after the move because every execution names its arrays explicitly, so
// none depends on where the scratch lives. Nulling the source's plans keeps its destructor from
// destroying them a second time, and size 0 leaves it unprepared.
template <typename Real>
PluginRealFftCore<Real>::PluginRealFftCore(PluginRealFftCore&& other) noexcept
    : forwardPlan(std::exchange(other.forwardPlan, nullptr))
    , inversePlan(std::exchange(other.inversePlan, nullptr))
    , overwritingInversePlan(std::exchange(other.overwritingInversePlan, nullptr))
    , size(std::exchange(other.size, 0))
    , timeScratch(std::move(other.timeScratch))
    , spectrumScratch(std::move(other.spectrumScratch))
{
}

template <typename Real>
PluginRealFftCore<Real>& PluginRealFftCore<Real>::operator=(PluginRealFftCore&& other) noexcept
{
    if (this != &other)
    {
        // The plans held so far must be destroyed before their pointers are overwritten, or they
        // would leak.
        release();
        forwardPlan = std::exchange(other.forwardPlan, nullptr);
        inversePlan = std::exchange(other.inversePlan, nullptr);
        overwritingInversePlan = std::exchange(other.overwritingInversePlan, nullptr);
        size = std::exchange(other.size, 0);
        timeScratch = std::move(other.timeScratch);
        spectrumScratch = std::move(other.spectrumScratch);
    }
    return *this;
}

template <typename Real> bool PluginRealFftCore<Real>::isValidSize(int n) noexcept
{
    return n >= 2 && n <= (1 << 26) && n % 2 == 0;
}

template <typename Real> bool PluginRealFftCore<Real>::prepare(int newSize)
{
    if (newSize == size && isPrepared())
        return true;
    release();
    // Checked after release(), so a refused size also drops the earlier plans: the object never
    // keeps transforming at the old length.
    if (!isValidSize(newSize))
        return false;

    // The planner needs real arrays, and their alignment is what later arrays are held to. N
    // samples need N / 2 + 1 bins, for example 513 for 1024.
    timeScratch.allocate(static_cast<std::size_t>(newSize));
    spectrumScratch.allocate(static_cast<std::size_t>(newSize / 2 + 1));
    {
        // Estimated plans over the build's measured wisdom: quick to make, and the same plan
        // for a size every run (plans measured here would take seconds at 2^16 points and
        // differ from run to run).
        const std::lock_guard<std::mutex> lock(plannerMutex());
        PluginFftWisdom::loadBuiltInOnce();
        const unsigned flags = PluginFftWisdom::planningFlags();
        forwardPlan = Fftw<Real>::planForward(newSize, timeScratch.data(), spectrumScratch.data(), flags);
        // A complex-to-real plan may use its input as workspace unless told otherwise. This one
        // must leave the bins intact for inverse() and inverseFromScratch(); the next is free to
        // overwrite them.
        inversePlan = Fftw<Real>::planInverse(newSize, spectrumScratch.data(), timeScratch.data(),
                                              flags | FFTW_PRESERVE_INPUT);
        overwritingInversePlan = Fftw<Real>::planInverse(newSize, spectrumScratch.data(), timeScratch.data(),
                                                         flags | FFTW_DESTROY_INPUT);
    }
    // size is still 0 here, and release() copes with any mix of made and missing plans, so a
    // partial failure ends fully unprepared.
    if (forwardPlan == nullptr || inversePlan == nullptr || overwritingInversePlan == nullptr)
    {
        release();
        return false;
    }
    // Set only once all three plans exist, since isPrepared() looks at size alone.
    size = newSize;
    // Planning may write to its arrays, so both start from zero afterwards.
    timeScratch.clear();
    spectrumScratch.clear();
    return true;
}

template <typename Real> void PluginRealFftCore<Real>::release() noexcept
{
    // An object without plans skips the lock, so destroying an unprepared or moved-from one never
    // waits for another thread's planning.
    if (forwardPlan != nullptr || inversePlan != nullptr || overwritingInversePlan != nullptr)
    {
        const std::lock_guard<std::mutex> lock(plannerMutex());
        for (void* plan : {forwardPlan, inversePlan, overwritingInversePlan})
            if (plan != nullptr)
                Fftw<Real>::destroy(plan);
    }
    forwardPlan = nullptr;
    inversePlan = nullptr;
    overwritingInversePlan = nullptr;
    size = 0;
    timeScratch.release();
    spectrumScratch.release();
}

template <typename Real>
void PluginRealFftCore<Real>::forward(const Real* time, std::complex<Real>* spectrum) noexcept
{
    if (!isPrepared())
        return;
    // The plan may only write to an aligned array, so the bins are made in the scratch and copied
    // out. forwardIntoScratch() deals with a misaligned time array itself.
    if (!Fftw<Real>::aligned(spectrum))
    {
        forwardIntoScratch(time);
        std::copy(spectrumScratch.data(), spectrumScratch.data() + size / 2 + 1, spectrum);
        return;
    }
    // Out-of-place r2c plans keep their input, but the API takes a non-const pointer.
    Real* in = const_cast<Real*>(time);
    if (!Fftw<Real>::aligned(time))
    {
        std::copy(time, time + size, timeScratch.data());
        in = timeScratch.data();
    }
    Fftw<Real>::forward(forwardPlan, in, spectrum);
}

template <typename Real>
void PluginRealFftCore<Real>::inverse(const std::complex<Real>* spectrum, Real* time) noexcept
{
    // The plan keeps its input: the spectrum is only read.
    runInverse(inversePlan, const_cast<std::complex<Real>*>(spectrum), time);
}

template <typename Real>
void PluginRealFftCore<Real>::inverseOverwriting(std::complex<Real>* spectrum, Real* time) noexcept
{
    // Only the plan differs from inverse(). The caller must treat the bins as lost, although a
    // misaligned spectrum is copied first and so happens to survive.
    runInverse(overwritingInversePlan, spectrum, time);
}

template <typename Real>
void PluginRealFftCore<Real>::runInverse(void* plan, std::complex<Real>* spectrum, Real* time) noexcept
{
    if (!isPrepared())
        return;
    std::complex<Real>* in = spectrum;
    // The two alignment checks are independent: either array, both or neither may pass through its
    // scratch.
    if (!Fftw<Real>::aligned(spectrum))
    {
        std::copy(spectrum, spectrum + size / 2 + 1, spectrumScratch.data());
        in = spectrumScratch.data();
    }
    if (Fftw<Real>::aligned(time))
    {
        Fftw<Real>::inverse(plan, in, time);
        return;
    }
    // The result overwrites the time scratch, which holds no input during an inverse transform.
    Fftw<Real>::inverse(plan, in, timeScratch.data());
    std::copy(timeScratch.data(), timeScratch.data() + size, time);
}

// Does not test isPrepared(); the caller has to, as the plan would be null.
template <typename Real> void PluginRealFftCore<Real>::forwardIntoScratch(const Real* time) noexcept
{
    Real* in = const_cast<Real*>(time);
    if (!Fftw<Real>::aligned(time))
    {
        std::copy(time, time + size, timeScratch.data());
        in = timeScratch.data();
    }
    Fftw<Real>::forward(forwardPlan, in, spectrumScratch.data());
}

// Uses the input-preserving plan, so the spectrum scratch still holds its bins afterwards. The
// caller checks isPrepared() first.
template <typename Real> void PluginRealFftCore<Real>::inverseFromScratch(Real* time) noexcept
{
    if (Fftw<Real>::aligned(time))
    {
        Fftw<Real>::inverse(inversePlan, spectrumScratch.data(), time);
        return;
    }
    Fftw<Real>::inverse(inversePlan, spectrumScratch.data(), timeScratch.data());
    std::copy(timeScratch.data(), timeScratch.data() + size, time);
}

// The member definitions are visible only here, so these two instantiations supply the code that
// the header's extern declarations promise.
template class PluginRealFftCore<double>;
template class PluginRealFftCore<float>;
} // namespace ryx
