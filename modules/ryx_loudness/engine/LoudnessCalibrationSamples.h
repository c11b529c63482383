#pragma once

// Decoded calibration samples, read only and shared: every engine of the process that plays the
// same calibration signal at the same rate holds the one copy, which lives as long as any of
// them holds it. Reads like a constant vector of floats; empty when it holds nothing.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace ryx
{
class LoudnessCalibrationSamples
{
public:
    LoudnessCalibrationSamples() = default;
    explicit LoudnessCalibrationSamples(std::shared_ptr<const std::vector<float>> shared)
        : samples(std::move(shared))
    {
    }

    std::size_t size() const noexcept { return samples != nullptr ? samples->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const float* data() const noexcept { return samples != nullptr ? samples->data() : nullptr; }
    const float* begin() const noexcept { return data(); }
    const float* end() const noexcept { return data() + size(); }
    const float& operator[](std::size_t i) const noexcept { return (*samples)[i]; }
    const float& front() const noexcept { return samples->front(); }
    const float& back() const noexcept { return samples->back(); }
    /** Lets go of the shared copy. */
    void clear() noexcept { samples.reset(); }

    friend bool operator==(const LoudnessCalibrationSamples& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const std::vector<float>& a, const LoudnessCalibrationSamples& b)
    {
        return b == a;
    }

private:
    std::shared_ptr<const std::vector<float>> samples;
};
} // namespace ryx
