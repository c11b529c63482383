/*
 * Turns the stored loudness kernels into tables that several filters can share. acquire looks in a
 * process-wide cache under a mutex and, on a miss, runs load and then centre. load lists one task
 * per table entry, and runTasks spreads the tasks over threads that read a record, resample it and
 * move it into a cell reserved for it. centre has to come second, because the common length
 * follows from the longest resampled kernel. The cache holds weak pointers, so the tables live
 * only as long as a caller holds them.
 */
#include <ryx_loudness/contour/LoudnessContourFIRKernels.h>
#include <ryx_loudness/contour/LoudnessContourFIRLoader.h>

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

namespace ryx::LoudnessContourFIRLoader
{
namespace
{
bool sameRate(double a, double b)
{
    // The equality test also covers equal infinities, whose difference is NaN. Otherwise a gap
    // below about 0.001 counts as equal, so 44100.0005 matches 44100.
    return a == b || std::abs(a - b) < static_cast<double>(0.001f);
}

int rateIndexOf(double tableRate)
{
    // The last index is left out of the search because it doubles as the fallback: a rate found
    // nowhere in the table gives rateCount - 1, not an error.
    for (int r = 0; r < LoudnessContourKernels::rateCount - 1; ++r)
        if (sameRate(tableRate, LoudnessContourKernels::tableRates[r]))
            return r;
    return LoudnessContourKernels::rateCount - 1;
}

/** Runs body(0 .. count - 1) on a few worker threads and waits for all; the first exception
    is rethrown here once every worker has stopped. */
template <typename Body> void runTasks(int count, Body&& body)
{
    // hardware_concurrency may return 0, which the clamp raises to 1. With 8 hardware threads and
    // 3 tasks, 3 workers run.
    const int workers =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(count, 1));
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&]
    {
        // The atomic increment hands each index to one worker only, so bodies need no lock for
        // data that belongs to their index.
        for (int i = next++; i < count; i = next++)
        {
            try
            {
                body(i);
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                // Moving the counter to the end stops further tasks from being handed out; bodies
                // already running still finish.
                next = count;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers - 1));
    for (int w = 1; w < workers; ++w)
        threads.emplace_back(work);
    // The calling thread is the last worker, which is why only workers - 1 threads are started.
    work();
    // The joins must precede the read of failure and the return, since the workers refer to local
    // variables of this function.
    for (auto& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// One table entry to load, with the place its result goes to: contour type, kernel set and
// position in that set's list.
struct Task
{
    int type, set, entry, index;
};
} // namespace

std::vector<double> resampleKernel(const std::vector<double>& kernel, double fromRate, double toRate)
{
    if (sameRate(fromRate, toRate) || kernel.empty())
        return kernel;
    // Rounding up keeps room for the last fractional sample: 1000 taps from 48000 to 44100 Hz give
    // 918.75, so 919.
    const auto outLength =
        static_cast<std::size_t>(std::ceil(static_cast<double>(kernel.size()) * toRate / fromRate));
    std::vector<double> out(outLength, 0.0);
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    // At twice the rate a kernel has about twice as many taps, so each must be half as large for
    // their sum to stay the same.
    io.scale = fromRate / toRate; // keeps the filter's gain at the new rate
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_24_BITQ, SOXR_LINEAR_PHASE);
    quality.passband_end = 0.98; // 2 % transition band
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::size_t consumed = 0, produced = 0;
    const soxr_error_t error = soxr_oneshot(fromRate, toRate, 1, kernel.data(), kernel.size(), &consumed,
                                            out.data(), out.size(), &produced, &io, &quality, &runtime);
    // soxr returns null on success and a message otherwise. When this throws on a worker, runTasks
    // carries the exception to the caller of load.
    if (error != nullptr)
        throw std::runtime_error(std::string("kernel resampling failed: ") + error);
    return out; // samples beyond `produced` stay zero
}

Result load(bool gainProduct, double tableRate, double sampleRate)
{
    Result result;
    const int rate = rateIndexOf(tableRate);
    std::vector<Task> tasks;
    for (int t = 0; t < kLoudnessContourTypeCount; ++t)
    {
        // A type that does not depend on level has one kernel per set, so the gain product's grid
        // shrinks to a single cell for it.
        const int n = isLevelDependentContour(t) ? LoudnessContourKernels::levelCount : 1;
        TypeKernels& type = result.types[static_cast<std::size_t>(t)];
        const int cells = gainProduct ? n * n : n;
        const int sets = gainProduct ? 1 : 2;
        for (int s = 0; s < sets; ++s)
        {
            // The lists get their final size before the workers start. Each task then writes its
            // own cell, and no list is reallocated while another worker uses it.
            type.kernels[static_cast<std::size_t>(s)].resize(static_cast<std::size_t>(cells));
            type.gains[static_cast<std::size_t>(s)].assign(static_cast<std::size_t>(cells), 0.0f);
        }
        if (gainProduct)
        {
            // Cells are stored row by row, the order in which recipeFor reads them: with n = 11,
            // row 2 and column 3 give cell 25.
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    tasks.push_back({t, 0, LoudnessContourKernels::gainEntryIndex(rate, t, a, b), a * n + b});
        }
        else
        {
            for (int i = 0; i < n; ++i)
                for (int s = 0; s < 2; ++s)
                    tasks.push_back({t, s, LoudnessContourKernels::contourEntryIndex(rate, t, i), i});
        }
    }

    std::atomic<int> longest{0};
    runTasks(static_cast<int>(tasks.size()),
             [&](int i)
             {
                 const Task& task = tasks[static_cast<std::size_t>(i)];
                 TypeKernels& type = result.types[static_cast<std::size_t>(task.type)];
                 const LoudnessKernelRecord record = LoudnessContourKernels::getEntry(task.entry, task.set);
                 if (record.isEmpty())
                     return; // empty kernel, gain 0
                 std::vector<double> full(static_cast<std::size_t>(record.getTapCount()));
                 for (int k = 0; k < record.getTapCount(); ++k)
                     full[static_cast<std::size_t>(k)] = record.getTap(k);
                 std::vector<double> kernel = resampleKernel(full, tableRate, sampleRate);
                 const int length = static_cast<int>(kernel.size());
                 type.gains[static_cast<std::size_t>(task.set)][static_cast<std::size_t>(task.index)] =
                     record.getGainDb();
                 type.kernels[static_cast<std::size_t>(task.set)][static_cast<std::size_t>(task.index)] =
                     std::move(kernel);
                 // Raises the shared maximum without a lock. If another worker changes it first,
                 // the failed exchange reloads seen and the test runs again, so a smaller length
                 // cannot replace a larger one.
                 int seen = longest.load();
                 while (length > seen && !longest.compare_exchange_weak(seen, length))
                 {
                 }
             });
    result.longest = longest.load();
    return result;
}

void centre(const Result& loaded, int length, bool gainProduct,
            std::array<LoudnessContourFIR::ContourState, kLoudnessContourTypeCount>& states,
            LoudnessContourFIR::ContourState& flatState)
{
    const auto padded = static_cast<std::size_t>(paddedToSimdStride(length));
    auto fill = [&](const TypeKernels& from, LoudnessContourFIR::ContourState& to)
    {
        // The gain product has one set; it is not duplicated (its synthesis reads set 0 only).
        const int sets = gainProduct ? 1 : 2;
        // Both sets are cleared even when one is filled, so set 1 keeps nothing from an earlier
        // call.
        for (int s = 0; s < 2; ++s)
        {
            to.kernels[static_cast<std::size_t>(s)].clear();
            to.gains[static_cast<std::size_t>(s)].clear();
        }
        for (int s = 0; s < sets; ++s)
        {
            const auto& kernels = from.kernels[static_cast<std::size_t>(s)];
            auto& buffers = to.kernels[static_cast<std::size_t>(s)];
            buffers.resize(kernels.size());
            for (std::size_t i = 0; i < kernels.size(); ++i)
            {
                // An entry without a kernel still gets its buffer, so list positions keep matching
                // grid cells or levels.
                buffers[i].allocate(padded);
                const auto& k = kernels[i];
                if (k.empty())
                    continue;
                const int size = static_cast<int>(k.size());
                // Puts the middles of all kernels on one tap: in 101 taps, a kernel of 51 starts
                // at 25 and its middle lands on 50, which is length / 2. An even size leaves one
                // more zero behind it than before it.
                const int offset = size < length ? (length - size) / 2 : 0;
                std::copy(k.begin(), k.begin() + std::min(size, length), buffers[i].data() + offset);
            }
            for (float g : from.gains[static_cast<std::size_t>(s)])
                to.gains[static_cast<std::size_t>(s)].push_back(static_cast<double>(g));
        }
    };
    for (int t = 0; t < kLoudnessContourTypeCount; ++t)
        fill(loaded.types[static_cast<std::size_t>(t)], states[static_cast<std::size_t>(t)]);

    TypeKernels flat;
    std::vector<double> impulse(static_cast<std::size_t>(length), 0.0);
    // The impulse sits on the same middle tap as the centred kernels, so the flat part and the
    // contour part of a mix line up in time.
    impulse[static_cast<std::size_t>(length / 2)] = 1.0;
    for (int s = 0; s < 2; ++s)
    {
        flat.kernels[static_cast<std::size_t>(s)].push_back(impulse);
        flat.gains[static_cast<std::size_t>(s)].push_back(0.0f);
    }
    fill(flat, flatState);
    if (gainProduct)
    {
        // The flat state keeps both sets in every product.
        flatState.kernels[1].resize(1);
        flatState.kernels[1][0].allocate(padded);
        flatState.kernels[1][0][static_cast<std::size_t>(length / 2)] = 1.0;
        flatState.gains[1] = {0.0};
    }
}

std::shared_ptr<const LoudnessContourFIR::KernelTables> acquire(bool gainProduct, double tableRate,
                                                                double sampleRate)
{
    using Key = std::tuple<bool, double, double>;
    static std::mutex cacheLock;
    static std::map<Key, std::weak_ptr<const LoudnessContourFIR::KernelTables>> cache;

    // The lock is held during the whole load, so callers with other keys wait as well.
    const std::lock_guard<std::mutex> lock(cacheLock);
    // The key compares rates exactly, without the tolerance of sameRate: 48000 and 48000.0005 get
    // separate tables.
    const Key key{gainProduct, tableRate, sampleRate};
    if (auto found = cache.find(key); found != cache.end())
        if (auto shared = found->second.lock())
            return shared;

    auto tables = std::make_shared<LoudnessContourFIR::KernelTables>();
    {
        const Result loaded = load(gainProduct, tableRate, sampleRate);
        // One tap is the minimum, so the flat impulse has a place even when no kernel was found.
        // An even length grows by one: 4096 becomes 4097, with 2048 taps on each side of the
        // middle.
        tables->kernelLength = std::max(loaded.longest, 1);
        if (tables->kernelLength % 2 == 0)
            ++tables->kernelLength;
        centre(loaded, tables->kernelLength, gainProduct, tables->states, tables->flatState);
    } // the loaded kernels at their own lengths are freed here

    // Expired entries are removed here, after the load has succeeded, so the map does not grow
    // with every rate ever used.
    for (auto entry = cache.begin(); entry != cache.end();)
        entry = entry->second.expired() ? cache.erase(entry) : std::next(entry);
    cache[key] = tables;
    return tables;
}
} // namespace ryx::LoudnessContourFIRLoader
