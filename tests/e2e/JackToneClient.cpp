// A small JACK client for the end-to-end tests: it plays a steady sine on its two output ports
// (the right channel at half the left's amplitude, so that crossed or mixed channels show) and
// records its two input ports. When the recorded tone has settled at one level per channel it
// prints the gain of each channel (recorded level over played level, in dB) and exits.
//
// Usage: ryx_e2e_jack_tone <client name> <frequency in Hz> <amplitude> <seconds to wait>
//
// It opens its client on the server named by JACK_DEFAULT_SERVER, waiting for the server to come
// up, registers "out_1", "out_2", "in_1" and "in_2", prints "ready" on standard output and leaves
// the connections to the others. Standard output then gets one line
//   gain <left dB> <right dB> after <seconds> s
// and the exit code is 0; when no settled tone came back in time it says so on standard error,
// with the levels last seen and whether its inputs were connected at all, and exits with 1, as it
// does after SIGTERM or SIGINT (leaving the server first). Bad arguments or no server: exit code 2.

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kChannels = 2;
constexpr double kPi = 3.14159265358979323846;
/** The right channel plays the left one's tone at this fraction of its amplitude. */
constexpr double kRightScale = 0.5;
/** The tone has settled when, of the last kSettledBlocks analysis blocks (10 ms each), at least
    kSettledAgreeing are clean and lie within kSettledSpreadDb of their median: a block or two
    spoilt by a late cycle does not restart the wait. */
constexpr int kSettledBlocks = 100;
constexpr int kSettledAgreeing = 90;
constexpr double kSettledSpreadDb = 0.1;
/** A clean block: what is not the tone is this far below it. */
constexpr double kCleanResidualDb = -40.0;
/** Below this the block is taken for silence. */
constexpr double kSilenceDb = -80.0;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

/** Samples handed from the process callback to the analysis thread: one writer, one reader,
    no allocation or locking after construction. A full ring drops what does not fit. */
class SampleRing
{
public:
    explicit SampleRing(std::size_t frames)
        : data(frames * kChannels)
        , capacity(frames)
    {
    }

    void push(const float* const* channels, std::size_t frames) noexcept
    {
        const auto write = written.load(std::memory_order_relaxed);
        const auto read = consumed.load(std::memory_order_acquire);
        const std::size_t room = capacity - static_cast<std::size_t>(write - read);
        const std::size_t n = std::min(frames, room);
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < kChannels; ++c)
                data[((write + i) % capacity) * kChannels + static_cast<std::size_t>(c)] =
                    channels[c] != nullptr ? channels[c][i] : 0.0f;
        if (n < frames)
            dropped.fetch_add(frames - n, std::memory_order_relaxed);
        written.store(write + n, std::memory_order_release);
    }

    /** Moves up to `frames` frames, interleaved, into `out`; returns how many. */
    std::size_t pop(std::vector<float>& out, std::size_t frames)
    {
        const auto read = consumed.load(std::memory_order_relaxed);
        const auto write = written.load(std::memory_order_acquire);
        const std::size_t n = std::min(frames, static_cast<std::size_t>(write - read));
        out.resize(n * kChannels);
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < kChannels; ++c)
                out[i * kChannels + static_cast<std::size_t>(c)] =
                    data[((read + i) % capacity) * kChannels + static_cast<std::size_t>(c)];
        consumed.store(read + n, std::memory_order_release);
        return n;
    }

    std::size_t droppedFrames() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    std::vector<float> data;
    const std::size_t capacity;
    std::atomic<unsigned long long> written{0}, consumed{0};
    std::atomic<std::size_t> dropped{0};
};

struct Tone
{
    double frequency = 1000.0;
    double amplitude = 0.25;
    double sampleRate = 48000.0;
    unsigned long long frame = 0; // frames played so far, the phase of the next one
};

struct Client
{
    jack_client_t* client = nullptr;
    std::array<jack_port_t*, kChannels> outputs{}, inputs{};
    Tone tone;
    SampleRing ring{1 << 18}; // about 5 s at 48 kHz
};

int process(jack_nframes_t frames, void* argument)
{
    auto& self = *static_cast<Client*>(argument);
    std::array<float*, kChannels> out{};
    std::array<const float*, kChannels> in{};
    for (int c = 0; c < kChannels; ++c)
    {
        out[static_cast<std::size_t>(c)] =
            static_cast<float*>(jack_port_get_buffer(self.outputs[static_cast<std::size_t>(c)], frames));
        in[static_cast<std::size_t>(c)] =
            static_cast<const float*>(jack_port_get_buffer(self.inputs[static_cast<std::size_t>(c)], frames));
    }
    const double step = 2.0 * kPi * self.tone.frequency / self.tone.sampleRate;
    const auto period = static_cast<unsigned long long>(std::llround(self.tone.sampleRate));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        // The phase of a whole number of seconds is a whole number of cycles: no drift.
        const double s = std::sin(step * static_cast<double>((self.tone.frame + i) % period));
        out[0][i] = static_cast<float>(self.tone.amplitude * s);
        out[1][i] = static_cast<float>(self.tone.amplitude * kRightScale * s);
    }
    self.tone.frame += frames;
    self.ring.push(in.data(), frames);
    return 0;
}

/** The level of the tone in one block (amplitude of its sine at the tone's frequency, in dB
    full scale) and how far below it the rest of the block is. */
struct BlockLevel
{
    double levelDb = -std::numeric_limits<double>::infinity();
    double residualDb = 0.0;
};

/** A block of whole cycles: the projections on sine and cosine give the tone's amplitude. */
BlockLevel measure(const std::vector<float>& interleaved, int channel, int frames, double cycles)
{
    double s = 0.0, c = 0.0, energy = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double x = interleaved[static_cast<std::size_t>(i * kChannels + channel)];
        const double w = 2.0 * kPi * cycles * i / frames;
        s += x * std::sin(w);
        c += x * std::cos(w);
        energy += x * x;
    }
    const double a2 = (4.0 / (static_cast<double>(frames) * frames)) * (s * s + c * c);
    const double toneEnergy = a2 * frames / 2.0;
    BlockLevel level;
    if (a2 > 0.0)
    {
        level.levelDb = 10.0 * std::log10(a2);
        const double rest = std::max(energy - toneEnergy, 1e-30);
        level.residualDb = 10.0 * std::log10(rest / std::max(toneEnergy, 1e-30));
    }
    return level;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/** The settled level of the last kSettledBlocks blocks of one channel, or NaN. */
double settledLevel(const std::vector<BlockLevel>& blocks)
{
    if (blocks.size() < static_cast<std::size_t>(kSettledBlocks))
        return std::nan("");
    std::vector<double> levels;
    for (auto it = blocks.end() - kSettledBlocks; it != blocks.end(); ++it)
        levels.push_back(it->levelDb);
    const double middle = median(levels);
    if (middle < kSilenceDb)
        return std::nan("");
    int agreeing = 0;
    for (auto it = blocks.end() - kSettledBlocks; it != blocks.end(); ++it)
        agreeing += std::abs(it->levelDb - middle) <= kSettledSpreadDb && it->residualDb <= kCleanResidualDb;
    return agreeing >= kSettledAgreeing ? middle : std::nan("");
}

bool parse(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

jack_client_t* openWhenTheServerIsUp(const char* name, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        jack_status_t status{};
        if (auto* client = jack_client_open(
                name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status))
            return client;
        if (std::chrono::steady_clock::now() > until)
        {
            std::fprintf(stderr, "no JACK server to connect to (status 0x%x)\n",
                         static_cast<unsigned>(status));
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
} // namespace

int main(int argc, char** argv)
{
    double frequency = 0.0, amplitude = 0.0, seconds = 0.0;
    if (argc != 5 || !parse(argv[2], frequency) || !parse(argv[3], amplitude) || !parse(argv[4], seconds) ||
        frequency <= 0.0 || amplitude <= 0.0 || amplitude > 1.0 || seconds <= 0.0)
    {
        std::fprintf(stderr, "usage: %s <client name> <frequency in Hz> <amplitude> <seconds to wait>\n",
                     argc > 0 ? argv[0] : "ryx_e2e_jack_tone");
        return 2;
    }

    Client self;
    self.client = openWhenTheServerIsUp(argv[1], seconds);
    if (self.client == nullptr)
        return 2;
    self.tone.frequency = frequency;
    self.tone.amplitude = amplitude;
    self.tone.sampleRate = jack_get_sample_rate(self.client);

    // Analysis blocks of 10 ms must hold whole cycles of the tone.
    const int blockFrames = static_cast<int>(std::lround(self.tone.sampleRate / 100.0));
    const double cycles = frequency * blockFrames / self.tone.sampleRate;
    if (std::abs(cycles - std::round(cycles)) > 1e-9 || cycles < 1.0)
    {
        std::fprintf(stderr, "a %g Hz tone has no whole cycles in 10 ms at %g Hz\n", frequency,
                     self.tone.sampleRate);
        jack_client_close(self.client);
        return 2;
    }

    for (int c = 0; c < kChannels; ++c)
    {
        const auto index = static_cast<std::size_t>(c);
        self.outputs[index] = jack_port_register(self.client, ("out_" + std::to_string(c + 1)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        self.inputs[index] = jack_port_register(self.client, ("in_" + std::to_string(c + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (self.outputs[index] == nullptr || self.inputs[index] == nullptr)
        {
            std::fprintf(stderr, "cannot register the ports\n");
            jack_client_close(self.client);
            return 2;
        }
    }
    jack_set_process_callback(self.client, process, &self);
    if (jack_activate(self.client) != 0)
    {
        std::fprintf(stderr, "cannot activate the client\n");
        jack_client_close(self.client);
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const double played[kChannels] = {20.0 * std::log10(amplitude),
                                      20.0 * std::log10(amplitude * kRightScale)};
    std::array<std::vector<BlockLevel>, kChannels> blocks;
    std::vector<float> pending, chunk;
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    int result = 1;
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    while (stopRequested == 0 && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (self.ring.pop(chunk, 4096) > 0)
            pending.insert(pending.end(), chunk.begin(), chunk.end());
        const std::size_t blockValues = static_cast<std::size_t>(blockFrames) * kChannels;
        std::size_t used = 0;
        for (; pending.size() - used >= blockValues; used += blockValues)
        {
            const std::vector<float> block(pending.begin() + static_cast<std::ptrdiff_t>(used),
                                           pending.begin() + static_cast<std::ptrdiff_t>(used + blockValues));
            for (int c = 0; c < kChannels; ++c)
                blocks[static_cast<std::size_t>(c)].push_back(
                    measure(block, c, blockFrames, std::round(cycles)));
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));

        const double left = settledLevel(blocks[0]);
        const double right = settledLevel(blocks[1]);
        if (std::isfinite(left) && std::isfinite(right))
        {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            std::printf("gain %.3f %.3f after %.1f s\n", left - played[0], right - played[1],
                        elapsed.count());
            result = 0;
            break;
        }
    }

    if (result != 0)
    {
        if (stopRequested != 0)
            std::fprintf(stderr, "stopped before a settled tone came back");
        else
            std::fprintf(stderr, "no settled tone came back within %g s", seconds);
        std::fprintf(stderr, "; inputs connected: %d %d; frames dropped: %zu\n",
                     jack_port_connected(self.inputs[0]), jack_port_connected(self.inputs[1]),
                     self.ring.droppedFrames());
        for (int c = 0; c < kChannels; ++c)
        {
            const auto& b = blocks[static_cast<std::size_t>(c)];
            std::fprintf(stderr, "channel %d, last levels (dB, residual dB):", c + 1);
            for (std::size_t i = b.size() > 10 ? b.size() - 10 : 0; i < b.size(); ++i)
                std::fprintf(stderr, " %.2f/%.1f", b[i].levelDb, b[i].residualDb);
            std::fprintf(stderr, "\n");
        }
    }
    std::fflush(stdout);
    jack_deactivate(self.client);
    jack_client_close(self.client);
    return result;
}
