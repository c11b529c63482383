#pragma once

// One plug-in instance made through a session's class factory, destroyed with the object, and
// the block loop that renders planar audio through it.

#include "AaxHarnessHost.h"
#include "AaxHarnessSession.h"

#include <RyxAaxInterface.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ryx::aaxharness
{
/** Channels of samples, one vector per channel. */
using Planar = std::vector<std::vector<float>>;

class AaxHarnessInstance
{
public:
    /** Creates the instance with the host's callbacks; result() tells whether it worked. */
    AaxHarnessInstance(const AaxHarnessSession& session, AaxHarnessHost& host);
    ~AaxHarnessInstance();

    AaxHarnessInstance(const AaxHarnessInstance&) = delete;
    AaxHarnessInstance& operator=(const AaxHarnessInstance&) = delete;

    int32_t result() const noexcept { return created; }
    bool ok() const noexcept { return created == RYX_AAX_OK; }
    RyxAaxInstance* handle() const noexcept { return instance; }
    AaxHarnessHost& host() const noexcept { return host_; }

    int32_t prepare(double sampleRate, int32_t maximumBlockSize, int32_t sidechainChannels);
    int32_t process(float* const* channels, int32_t numSamples, bool bypass = false);
    /** The latency the instance reports, -1 on an error. */
    int32_t latency() const;

    int32_t setNormalised(const std::string& id, float normalised);
    /** Sets a parameter by its plain value, converted with the descriptor's range. */
    int32_t setPlain(const std::string& id, float plain);
    /** Normalised value; NaN for an unknown id. */
    float getNormalised(const std::string& id) const;
    float getPlain(const std::string& id) const;
    /** A meter's plain value; NaN for an unknown id. */
    float getMeter(const std::string& id) const;

    /** The saved state; empty with `*result` set on an error. */
    std::vector<uint8_t> getChunk(int32_t* result = nullptr) const;
    int32_t setChunk(const std::vector<uint8_t>& chunk);

    struct RenderOptions
    {
        double sampleRate = 48000.0;
        int32_t blockSize = 512;
        /** Drop the first `latency` output samples and feed as many of silence at the end, so
            the output lines up with the input. */
        bool compensateLatency = true;
        bool bypass = false;
    };

    /** Prepares for stereo `input` (and a mono sidechain when given), then runs it through in
        blocks with a playing transport that starts at 0; `output` gets two channels of the
        input's length. */
    int32_t render(const Planar& input, const std::vector<float>* sidechain, const RenderOptions& options,
                   Planar& output);

private:
    const AaxHarnessSession& session;
    AaxHarnessHost& host_;
    RyxAaxHostCallbacks callbacks{};
    RyxAaxInstance* instance = nullptr;
    int32_t created = RYX_AAX_ERROR_FAILED;
};
} // namespace ryx::aaxharness
