// Build-time generator of the contour kernel tables of the gain and contour products.
//
//   ryx_kernel_generator <gain|contour> <data folder> <output file>
//
// Designs every kernel of the product's directory (KernelCurves.h for the curves, KernelDesign.h
// for the FIR method) on all cores and writes one little-endian binary blob, only when its bytes
// changed, so incremental builds stay warm. Layout of the blob (all fields 32-bit unsigned):
//
//   [0] magic "RYXK"   [1] format version 1   [2] entry count   [3] kernel sets per entry
//   then entry count x sets pairs (byte offset of the record from the blob start, byteSize)
//   then the records, each 16-byte aligned: float gain value in dB, then the first half of the
//   symmetric kernel up to and including its centre tap.
//
// Gain product: 5 rates x 9 types x 11 rows x 11 columns, one set; only the equal-loudness types
// 3, 4 and 5 hold kernels; the kernel of (row a, column b) has the magnitude of the relative
// contour at the row's level minus the relative contour at the column's level.
// Contour product: 5 rates x 9 types x 11 levels, two sets: set 0 weights like the contour
// (the negated relative contour, or the weighting curve), set 1 compensates it: it boosts where
// set 0 cuts, limited by limitCompensatingBoost, and cuts by the full amount where set 0 boosts.
// Types that do not depend on the level share one record pair across the eleven levels.
//
// Below 20 Hz no kernel boosts more than it does at 20 Hz, and a boost fades out to 0 dB over the
// octave below 20 Hz: the contours are not defined there, and boosting subsonic rumble and DC
// would only cost headroom. Cuts continue below 20 Hz (held, or by their formula).

#include "KernelCurves.h"
#include "KernelDesign.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ryx::kernels;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kRates[5] = {22050.0, 32000.0, 44100.0, 48000.0, 192000.0};
constexpr int kTypes = 9, kLevels = 11, kRateCount = 5;
constexpr double kLowestHz = 20.0;
constexpr double kFadeOctaves = 2.0;

// Full tap counts by rate index.
constexpr int kGainTapsIso[5] = {3585, 5121, 6913, 7681, 27649};
constexpr int kGainTapsFm[5] = {3841, 5377, 7681, 8193, 27649};
constexpr int kContourTapsIso[5] = {1537, 2049, 2817, 3073, 12289};
constexpr int kContourTapsOther[5] = {1793, 2817, 3585, 4097, 15617};
constexpr int kFlatTaps = 257;

int gainTaps(int type, int rate)
{
    return type == curveFletcherMunson ? kGainTapsFm[rate] : kGainTapsIso[rate];
}

int contourTaps(int type, int rate)
{
    if (type == curveFlat)
        return kFlatTaps;
    return type == curveIso2003 || type == curveIso2023 ? kContourTapsIso[rate] : kContourTapsOther[rate];
}

bool isLevelDependent(int type)
{
    return type >= curveIso2003 && type <= curveFletcherMunson;
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body)
{
    const unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 64u));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(
            [&]
            {
                for (std::size_t i = next++; i < count; i = next++)
                {
                    try
                    {
                        body(i);
                    }
                    catch (...)
                    {
                        std::lock_guard<std::mutex> lock(failureLock);
                        if (!failure)
                            failure = std::current_exception();
                        next = count;
                    }
                }
            });
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

/** Fades a boost out over the octave below 20 Hz; `at20Hz` is the curve's value at 20 Hz. */
void fadeLowBoost(std::vector<double>& db, double binHz, double at20Hz)
{
    const double limit = std::max(0.0, at20Hz);
    for (std::size_t k = 0; k < db.size(); ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        if (f >= kLowestHz)
            break;
        if (db[k] <= 0.0)
            continue;
        const double octavesBelow = f > 0.0 ? std::log2(kLowestHz / f) : 1.0;
        const double fade =
            octavesBelow >= kFadeOctaves ? 0.0 : 0.5 * (1.0 + std::cos(kPi * octavesBelow / kFadeOctaves));
        db[k] = std::min(db[k], limit) * fade;
    }
}

struct Record
{
    DesignedKernel kernel;
    std::uint32_t offset = 0, byteSize = 0;
};

void appendU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void putU32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

void appendFloat(std::vector<unsigned char>& out, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    appendU32(out, bits);
}

/** Lays out `records` after the index; `entryRecord[e * sets + s]` names the record of each slot
    (-1 for no kernel). */
std::vector<unsigned char> buildBlob(std::vector<Record>& records, const std::vector<int>& entryRecord,
                                     std::uint32_t entries, std::uint32_t sets)
{
    std::vector<unsigned char> blob;
    appendU32(blob, 0x4B585952u); // "RYXK"
    appendU32(blob, 1u);
    appendU32(blob, entries);
    appendU32(blob, sets);
    const std::size_t indexAt = blob.size();
    blob.resize(indexAt + entryRecord.size() * 8, 0);
    for (auto& r : records)
    {
        while (blob.size() % 16 != 0)
            blob.push_back(0);
        r.offset = static_cast<std::uint32_t>(blob.size());
        r.byteSize = static_cast<std::uint32_t>(4 * (1 + r.kernel.half.size()));
        appendFloat(blob, r.kernel.gainDb);
        for (double v : r.kernel.half)
            appendFloat(blob, static_cast<float>(v));
    }
    for (std::size_t slot = 0; slot < entryRecord.size(); ++slot)
    {
        if (entryRecord[slot] < 0)
            continue;
        const Record& r = records[static_cast<std::size_t>(entryRecord[slot])];
        putU32(blob, indexAt + 8 * slot, r.offset);
        putU32(blob, indexAt + 8 * slot + 4, r.byteSize);
    }
    return blob;
}

std::vector<unsigned char> generateGain(const KernelCurves& curves, RealEvenTransforms& transforms)
{
    // Relative contour grids for every rate, type and level.
    struct GridKey
    {
        int rate, type, level;
    };
    std::vector<GridKey> keys;
    for (int r = 0; r < kRateCount; ++r)
        for (int t = curveIso2003; t <= curveFletcherMunson; ++t)
        {
            transforms.prepare(gridPointsForTaps(gainTaps(t, r)));
            for (int l = 0; l < kLevels; ++l)
                keys.push_back({r, t, l});
        }
    std::vector<std::vector<double>> grids(keys.size());
    auto gridIndex = [](int r, int t, int l)
    { return static_cast<std::size_t>((r * 3 + (t - 3)) * kLevels + l); };
    parallelFor(keys.size(),
                [&](std::size_t i)
                {
                    const GridKey& k = keys[i];
                    const int points = gridPointsForTaps(gainTaps(k.type, k.rate));
                    const double binHz = kRates[k.rate] / (2.0 * (points - 1));
                    auto& g = grids[i];
                    g.resize(static_cast<std::size_t>(points));
                    for (int b = 0; b < points; ++b)
                        g[static_cast<std::size_t>(b)] =
                            curves.relativeContourDb(k.type, 20.0 + 10.0 * k.level, b * binHz);
                });

    struct Job
    {
        int rate, type, row, col;
    };
    std::vector<Job> jobs;
    for (int r = 0; r < kRateCount; ++r)
        for (int t = curveIso2003; t <= curveFletcherMunson; ++t)
            for (int a = 0; a < kLevels; ++a)
                for (int b = 0; b < kLevels; ++b)
                    jobs.push_back({r, t, a, b});

    std::vector<Record> records(jobs.size());
    parallelFor(jobs.size(),
                [&](std::size_t i)
                {
                    const Job& j = jobs[i];
                    const int taps = gainTaps(j.type, j.rate);
                    if (j.row == j.col)
                    {
                        records[i].kernel = unitImpulse(taps);
                        return;
                    }
                    const auto& rowGrid = grids[gridIndex(j.rate, j.type, j.row)];
                    const auto& colGrid = grids[gridIndex(j.rate, j.type, j.col)];
                    std::vector<double> db(rowGrid.size());
                    for (std::size_t k = 0; k < db.size(); ++k)
                        db[k] = rowGrid[k] - colGrid[k];
                    const double binHz = kRates[j.rate] / (2.0 * (static_cast<double>(db.size()) - 1));
                    fadeLowBoost(db, binHz,
                                 curves.relativeContourDb(j.type, 20.0 + 10.0 * j.row, kLowestHz) -
                                     curves.relativeContourDb(j.type, 20.0 + 10.0 * j.col, kLowestHz));
                    records[i].kernel = designKernel(transforms, db, taps, kRates[j.rate]);
                });

    const std::uint32_t entries = kRateCount * kTypes * kLevels * kLevels;
    std::vector<int> entryRecord(entries, -1);
    for (std::size_t i = 0; i < jobs.size(); ++i)
    {
        const Job& j = jobs[i];
        entryRecord[static_cast<std::size_t>(((j.rate * kTypes + j.type) * kLevels + j.row) * kLevels +
                                             j.col)] = static_cast<int>(i);
    }
    return buildBlob(records, entryRecord, entries, 1);
}

std::vector<unsigned char> generateContour(const KernelCurves& curves, RealEvenTransforms& transforms)
{
    struct Job
    {
        int rate, type, level, set;
    };
    std::vector<Job> jobs;
    for (int r = 0; r < kRateCount; ++r)
        for (int t = 0; t < kTypes; ++t)
        {
            transforms.prepare(gridPointsForTaps(contourTaps(t, r)));
            for (int l = 0; l < (isLevelDependent(t) ? kLevels : 1); ++l)
                for (int s = 0; s < 2; ++s)
                    jobs.push_back({r, t, l, s});
        }

    std::vector<Record> records(jobs.size());
    parallelFor(jobs.size(),
                [&](std::size_t i)
                {
                    const Job& j = jobs[i];
                    const int taps = contourTaps(j.type, j.rate);
                    if (j.type == curveFlat)
                    {
                        records[i].kernel = unitImpulse(taps);
                        return;
                    }
                    const double fs = kRates[j.rate];
                    const double phon = 20.0 + 10.0 * j.level;
                    auto curve = [&](double f)
                    {
                        const double weighting = isLevelDependent(j.type)
                                                     ? -curves.relativeContourDb(j.type, phon, f)
                                                     : curves.weightingDb(j.type, f, fs);
                        if (j.set == 0)
                            return weighting;
                        return weighting < 0.0 ? limitCompensatingBoost(-weighting) : -weighting;
                    };
                    const int points = gridPointsForTaps(taps);
                    const double binHz = fs / (2.0 * (points - 1));
                    std::vector<double> db(static_cast<std::size_t>(points));
                    for (int k = 0; k < points; ++k)
                        db[static_cast<std::size_t>(k)] = curve(k * binHz);
                    fadeLowBoost(db, binHz, curve(kLowestHz));
                    records[i].kernel = designKernel(transforms, db, taps, fs);
                });

    const std::uint32_t entries = kRateCount * kTypes * kLevels;
    std::vector<int> entryRecord(entries * 2, -1);
    for (std::size_t i = 0; i < jobs.size(); ++i)
    {
        const Job& j = jobs[i];
        const int firstLevel = j.level, lastLevel = isLevelDependent(j.type) ? j.level : kLevels - 1;
        for (int l = firstLevel; l <= lastLevel; ++l)
            entryRecord[static_cast<std::size_t>(((j.rate * kTypes + j.type) * kLevels + l) * 2 + j.set)] =
                static_cast<int>(i);
    }
    return buildBlob(records, entryRecord, entries, 2);
}

bool sameAsFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<unsigned char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return old == bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "gain") != 0 && std::strcmp(argv[1], "contour") != 0))
    {
        std::cerr << "usage: ryx_kernel_generator <gain|contour> <data folder> <output file>\n";
        return 2;
    }
    try
    {
        const auto start = std::chrono::steady_clock::now();
        const KernelCurves curves(argv[2]);
        RealEvenTransforms transforms;
        const bool gain = std::strcmp(argv[1], "gain") == 0;
        const auto blob = gain ? generateGain(curves, transforms) : generateContour(curves, transforms);
        const std::string out = argv[3];
        const bool unchanged = sameAsFile(out, blob);
        if (!unchanged)
        {
            const std::string temp = out + ".tmp";
            {
                std::ofstream file(temp, std::ios::binary | std::ios::trunc);
                file.write(reinterpret_cast<const char*>(blob.data()),
                           static_cast<std::streamsize>(blob.size()));
                if (!file)
                    throw std::runtime_error("cannot write " + temp);
            }
            if (std::rename(temp.c_str(), out.c_str()) != 0)
                throw std::runtime_error("cannot replace " + out);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "contour kernels (" << argv[1] << "): " << blob.size() << " bytes in " << seconds << " s"
                  << (unchanged ? ", unchanged" : "") << "\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "ryx_kernel_generator: " << e.what() << "\n";
        return 1;
    }
}
