/*
 * Wraps one plug-in instance in calls to the session's class factory and renders whole signals
 * through it. The single calls pass the factory's result codes on, or turn a failed read into -1
 * or NaN. render() builds on them: it prepares the instance, asks for its latency, then feeds
 * blocks while moving the host's transport along. Session and host are held by reference and must
 * outlive the object.
 */
#include "AaxHarnessInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx::aaxharness
{
// The callback table is kept as a member because the factory receives its address, which then
// remains valid for the life of the instance. With a session that is not ok, `created` keeps its
// initial RYX_AAX_ERROR_FAILED and ok() is false.
AaxHarnessInstance::AaxHarnessInstance(const AaxHarnessSession& sessionToUse, AaxHarnessHost& hostToUse)
    : session(sessionToUse)
    , host_(hostToUse)
    , callbacks(hostToUse.callbacks())
{
    if (!session.ok())
        return;
    created = session.factory().createInstance(&callbacks, &instance);
    // Whatever a failed call left in the pointer is dropped, so the destructor destroys only an
    // instance that was really created.
    if (created != RYX_AAX_OK)
        instance = nullptr;
}

AaxHarnessInstance::~AaxHarnessInstance()
{
    if (instance != nullptr)
        session.factory().destroyInstance(instance);
}

int32_t AaxHarnessInstance::prepare(double sampleRate, int32_t maximumBlockSize, int32_t sidechainChannels)
{
    return session.factory().prepare(instance, sampleRate, maximumBlockSize, sidechainChannels);
}

int32_t AaxHarnessInstance::process(float* const* channels, int32_t numSamples, bool bypass)
{
    return session.factory().process(instance, channels, numSamples, bypass ? 1 : 0);
}

int32_t AaxHarnessInstance::latency() const
{
    int32_t samples = -1;
    return session.factory().getLatency(instance, &samples) == RYX_AAX_OK ? samples : -1;
}

int32_t AaxHarnessInstance::setNormalised(const std::string& id, float normalised)
{
    return session.factory().setParameter(instance, id.c_str(), normalised);
}

// The id is looked up first because the conversion needs the range in that parameter's descriptor.
int32_t AaxHarnessInstance::setPlain(const std::string& id, float plain)
{
    const int index = session.findParameter(id);
    if (index < 0)
        return RYX_AAX_ERROR_UNKNOWN_PARAMETER;
    return setNormalised(id, AaxHarnessSession::toNormalised(session.descriptor().parameters[index], plain));
}

float AaxHarnessInstance::getNormalised(const std::string& id) const
{
    float value = 0.0f;
    return session.factory().getParameter(instance, id.c_str(), &value) == RYX_AAX_OK
               ? value
               : std::numeric_limits<float>::quiet_NaN();
}

float AaxHarnessInstance::getPlain(const std::string& id) const
{
    const int index = session.findParameter(id);
    if (index < 0)
        return std::numeric_limits<float>::quiet_NaN();
    return AaxHarnessSession::toPlain(session.descriptor().parameters[index], getNormalised(id));
}

float AaxHarnessInstance::getMeter(const std::string& id) const
{
    float value = 0.0f;
    return session.factory().getMeter(instance, id.c_str(), &value) == RYX_AAX_OK
               ? value
               : std::numeric_limits<float>::quiet_NaN();
}

// Asks twice: the first call passes no buffer and is expected to answer "too small" with the size
// needed, the second fetches the bytes. Any other first answer is passed on with an empty chunk.
std::vector<uint8_t> AaxHarnessInstance::getChunk(int32_t* result) const
{
    int32_t size = 0;
    int32_t got = session.factory().getChunk(instance, nullptr, 0, &size);
    std::vector<uint8_t> chunk;
    if (got == RYX_AAX_ERROR_BUFFER_TOO_SMALL && size > 0)
    {
        chunk.resize(static_cast<size_t>(size));
        got = session.factory().getChunk(instance, chunk.data(), size, &size);
        // Trims to the size the second call reported, or to nothing if it failed, so half-written
        // state is not returned.
        chunk.resize(got == RYX_AAX_OK ? static_cast<size_t>(size) : 0);
    }
    if (result != nullptr)
        *result = got;
    return chunk;
}

int32_t AaxHarnessInstance::setChunk(const std::vector<uint8_t>& chunk)
{
    return session.factory().setChunk(instance, chunk.data(), static_cast<int32_t>(chunk.size()));
}

// Returns the first error met. A refused argument or a failed prepare() leaves `output` alone; a
// failing block leaves it at full size with zeros from that point on.
int32_t AaxHarnessInstance::render(const Planar& input, const std::vector<float>* sidechain,
                                   const RenderOptions& options, Planar& output)
{
    if (input.size() != 2 || input[0].size() != input[1].size() || options.blockSize < 1 ||
        (sidechain != nullptr && sidechain->size() != input[0].size()))
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    if (const int32_t prepared = prepare(options.sampleRate, options.blockSize, sidechain != nullptr ? 1 : 0);
        prepared != RYX_AAX_OK)
        return prepared;

    const int64_t length = static_cast<int64_t>(input[0].size());
    // Queried after prepare(), so it is the latency of the prepared instance; an error's -1 counts
    // as 0. Example: 1000 input samples, block size 512 and latency 64 give a total of 1064, run
    // as blocks of 512, 512 and 40.
    const int64_t skip = options.compensateLatency ? std::max(0, latency()) : 0;
    const int64_t total = length + skip;
    const int numChannels = sidechain != nullptr ? 3 : 2;
    // Processing is in place: the instance reads its input from these buffers and leaves its
    // output in them. The sidechain, when there is one, is the third channel.
    Planar block(static_cast<size_t>(numChannels),
                 std::vector<float>(static_cast<size_t>(options.blockSize)));
    std::vector<float*> pointers;
    for (auto& channel : block)
        pointers.push_back(channel.data());

    output.assign(2, std::vector<float>(static_cast<size_t>(options.compensateLatency ? length : total)));
    host_.setPlaying(true);
    for (int64_t start = 0; start < total; start += options.blockSize)
    {
        // The last block may be shorter, never longer, than the size given to prepare().
        const int n = static_cast<int>(std::min<int64_t>(options.blockSize, total - start));
        const auto fill = [&](std::vector<float>& to, const std::vector<float>& from)
        {
            // Past the end of the input silence is fed, which pushes the delayed tail out. In the
            // example these are samples 1000 to 1063.
            for (int k = 0; k < n; ++k)
                to[static_cast<size_t>(k)] = start + k < length ? from[static_cast<size_t>(start + k)] : 0.0f;
        };
        fill(block[0], input[0]);
        fill(block[1], input[1]);
        if (sidechain != nullptr)
            fill(block[2], *sidechain);
        // Set before process(), so that a transport query made during the block sees the block's
        // first sample.
        host_.setPosition(start);
        if (const int32_t processed = process(pointers.data(), n, options.bypass); processed != RYX_AAX_OK)
        {
            host_.setPlaying(false);
            return processed;
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < n; ++k)
            {
                // Shifts the output back by the latency. With a skip of 64, samples 0 to 63 land
                // below zero and are dropped, sample 64 goes to index 0 and sample 1063 to index
                // 999.
                const int64_t at = start + k - skip;
                if (at >= 0 && at < static_cast<int64_t>(output[static_cast<size_t>(c)].size()))
                    output[static_cast<size_t>(c)][static_cast<size_t>(at)] =
                        block[static_cast<size_t>(c)][static_cast<size_t>(k)];
            }
    }
    host_.setPlaying(false);
    return RYX_AAX_OK;
}
} // namespace ryx::aaxharness
