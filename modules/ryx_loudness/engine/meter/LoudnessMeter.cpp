/*
 * Turns hops of samples into loudness, RMS and peak readings, for each channel alone and for the
 * channels linked together. Each record owns a weighted state and an unweighted one; a hop is fed
 * to the states the kind mask asks for, then readRecord derives the current values from them and
 * adds them to the running statistics that getValue reports. init has to come first and
 * applySettings after it, because init puts the window lengths and the weighting index back to
 * their defaults. A per-record counter of samples since the last restart decides whether a window
 * is read in full or only as far as it has filled, and edge detection works by setting that
 * counter to zero.
 */
#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace ryx
{
namespace
{
constexpr int kWeightedMode = LOUDNESS_R128_MODE_SHORT_TERM | LOUDNESS_R128_MODE_SAMPLE_PEAK |
                              LOUDNESS_R128_MODE_TRUE_PEAK | LOUDNESS_R128_MODE_HISTOGRAM; // 0x73
constexpr int kRmsMode = LOUDNESS_R128_MODE_SHORT_TERM | LOUDNESS_R128_MODE_HISTOGRAM;     // 0x43
// The integrated bit is in neither mode above: the begin functions switch it for each feed
// according to the kinds wanted.
constexpr int kIntegratedBit = 0x04;
// The short-term mode contains the momentary bit, so that bit is masked out to get the one that
// stands for short-term alone.
constexpr int kShortTermOnlyBit = LOUDNESS_R128_MODE_SHORT_TERM & ~LOUDNESS_R128_MODE_MOMENTARY; // 0x02
constexpr int kSamplePeakBit = 0x10;
constexpr int kTruePeakBit = 0x20;

bool maskHas(int mask, int type)
{
    // Bit n of a mask stands for loudness type n, so a type has to lie within the bits of an int.
    return (mask & (1 << type)) != 0;
}

bool maskHasAny(int mask, std::initializer_list<int> types)
{
    for (int t : types)
        if (maskHas(mask, t))
            return true;
    return false;
}

/** A state operation's value: -inf on failure, for -inf and for NaN. */
float valueOf(int result, double value)
{
    if (result != LOUDNESS_R128_SUCCESS || std::isnan(value) ||
        value == -std::numeric_limits<double>::infinity())
        return kNoLevel;
    return (float)value;
}

float decibels(double p)
{
    return p > 0.0 ? (float)(20.0 * std::log10(p)) : kNoLevel;
}

/** dBFS of the RMS from the loudness of an unweighted signal over m channels. */
float rmsOf(int result, double value, int m)
{
    const float v = valueOf(result, value);
    if (std::isinf(v))
        return v;
    // Adding 0.691 cancels the constant offset in the BS.1770 loudness formula. The channel
    // energies are summed there, so dividing by m gives their mean: for two channels a loudness of
    // -20.691 becomes -20 and then, less 3.01 dB, -23.01.
    float out = v + 0.691f;
    if (m > 1)
        out -= (float)(20.0 * std::log10(std::sqrt((double)m)));
    return out;
}

/** The per-channel kinds: momentary, short-term, RMS, true peak, peak and integrated. */
constexpr int kPerChannelKinds = (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 10);

void setFlagBits(LoudnessR128State& state, int bits, bool on)
{
    state.setMode(on ? (state.getMode() | bits) : (state.getMode() & ~bits));
}
} // namespace

// Minus infinity in sum and max means that no value has arrived yet; statistics replaces it with
// the first one. The counters start at zero here, but init fills them afterwards.
LoudnessMeter::ChannelRecord::ChannelRecord()
{
    current.fill(kNoLevel);
    sum.fill(kNoLevel);
    max.fill(kNoLevel);
    count.fill(0.0f);
    pilot.fill(kNoLevel);
    edge.fill(false);
    counter.fill(0);
}

LoudnessMeter::LoudnessMeter() = default;
LoudnessMeter::~LoudnessMeter() = default;

// Maps a JUCE channel type to the channel code of the loudness state. p is the base from
// topFrontPairBase and moves both top pairs together: with 17, types 13 and 15 give 17 and 18 and
// types 16 and 18 give 23 and 24; with 19 they give 19, 20, 25 and 26.
int LoudnessMeter::channelCodeForType(int t, int p)
{
    switch (t)
    {
        case 1:
        case 2:
        case 3:
            return t;
        case 5:
            return 4;
        case 6:
            return 5;
        case 7:
            return 7;
        case 8:
            return 8;
        case 9:
            return 15;
        case 10:
            return 11;
        case 11:
            return 12;
        case 12:
            return 28;
        case 13:
            return p;
        case 15:
            return p + 1;
        case 14:
            return 16;
        case 16:
            return p + 6;
        case 18:
            return p + 7;
        case 17:
            return 27;
        case 20:
            return 13;
        case 21:
            return 14;
        case 22:
            return 9;
        case 23:
            return 10;
        case 28:
            return 21;
        case 29:
            return 22;
        case 62:
            return 30;
        case 63:
            return 29;
        case 64:
            return 31;
        default: // LFE (4, 19), ambisonic, discrete and unknown channels are left out
            return 0;
    }
}

// An explicit type list takes precedence over the channel set. With neither of them no type is
// found and the base is 19.
int LoudnessMeter::topFrontPairBase(const std::optional<juce::AudioChannelSet>& set,
                                    const juce::Array<int>* types)
{
    auto contains = [&](int t)
    {
        if (types != nullptr)
            return types->contains(t);
        if (set.has_value())
            return set->getChannelIndexForType((juce::AudioChannelSet::ChannelType)t) >= 0;
        return false;
    };
    const bool surrounds = contains(5) && contains(6);
    const bool allSideAndRear = contains(10) && contains(11) && contains(20) && contains(21);
    return surrounds && !allSideAndRear ? 17 : 19;
}

// The list is asked first, then the set for an index beyond the list. Zero means that the type is
// unknown, and init then leaves the state's channel code as it was created.
int LoudnessMeter::channelTypeOf(int i) const
{
    if (channelTypes != nullptr && i < channelTypes->size())
        return (*channelTypes)[i];
    if (channelSet.has_value())
        return (int)channelSet->getTypeOfChannel(i);
    return 0;
}

int LoudnessMeter::windowSamples(float ms) const
{
    // The fraction is cut off, not rounded: 300 ms at 11025 Hz are 3307.5 samples and give a
    // window of 3307.
    return (int)std::trunc((double)ms / 1000.0 * sampleRate);
}

// Rebuilds all records and returns false with initError set when a state could not be made. The
// records exist even then, without the missing states, so feeding skips them and their values stay
// at minus infinity. The type list is kept as a pointer and must outlive its use here. The
// adaptive settings and the contourless switch are not touched.
bool LoudnessMeter::init(int numChannels, double rate, int loudnessType, int blockSize,
                         const std::optional<juce::AudioChannelSet>& set, const juce::Array<int>* types,
                         LoudnessMeter* donor)
{
    std::vector<ChannelRecord> donatedRecords;
    ChannelRecord donatedLinked;
    // The donor's records are moved out before this meter's own are cleared, so the donor may even
    // be this meter. The donor is left without states, and what it gave is destroyed when init
    // returns.
    if (donor != nullptr)
    {
        donatedRecords = std::move(donor->records);
        donatedLinked = std::move(donor->linked);
    }
    const auto donated = [](std::unique_ptr<LoudnessR128State> ChannelRecord::*state,
                            ChannelRecord* record) -> LoudnessR128State*
    { return record != nullptr ? (record->*state).get() : nullptr; };
    records.clear();
    linked = ChannelRecord();
    zeroBuffer.clear();
    interleaveBuffer.clear();
    conversionBuffer.clear();
    channelTypes = nullptr;
    initError.clear();

    weightingIndex = 0;
    // Makes the next addFrames hand the weighting index to the new states, even if the index is
    // not changed after init.
    weightingChanged = true;
    sampleRate = rate;
    rmsWindow = (int)std::trunc(0.3 * rate);
    momentaryWindow = (int)std::trunc(0.4 * rate);
    shortTermWindow = (int)std::trunc(3.0 * rate);

    channelSet = set;
    channelTypes = types;

    numChannels = std::max(numChannels, 0);
    const bool rateValid =
        rate >= LoudnessR128State::kMinSampleRate && rate <= LoudnessR128State::kMaxSampleRate;
    if (!rateValid)
        initError =
            "Sample rate " + std::to_string(rate) + " Hz is outside the meter's range (16 to 2822400 Hz)";

    const bool haveLayout = channelSet.has_value() || channelTypes != nullptr;
    const int pairBase = topFrontPairBase(channelSet, channelTypes);
    // A counter that starts at the short-term window counts as already filled, so the default
    // windows are read at full length from the first hop. Only a restart, which sets the counter
    // to zero, makes them grow from nothing.
    const int fullCounter = std::max(shortTermWindow, 0);

    records.resize((size_t)numChannels);
    for (int i = 0; i < numChannels; ++i)
    {
        ChannelRecord& r = records[(size_t)i];
        ChannelRecord* const old = (size_t)i < donatedRecords.size() ? &donatedRecords[(size_t)i] : nullptr;
        if (rateValid)
        {
            r.weighted = LoudnessR128State::create(1, (unsigned)rate, kWeightedMode, blockSize,
                                                   donated(&ChannelRecord::weighted, old));
            // The RMS states are read from their rings (and, for the unweighted integrated
            // loudness, their gating sums): they keep no momentary or short-term sums.
            r.rms = LoudnessR128State::create(1, (unsigned)rate, kRmsMode, blockSize,
                                              donated(&ChannelRecord::rms, old), false);
            // The pair is kept or dropped as a whole: the feeding code tests only the weighted
            // state and then uses both.
            if (r.weighted == nullptr || r.rms == nullptr)
            {
                r.weighted.reset();
                r.rms.reset();
                if (initError.empty())
                    initError = "Out of memory for the meter of channel " + std::to_string(i + 1);
            }
        }
        if (r.weighted != nullptr && haveLayout)
        {
            // With two channels, each channel's own meter gets the dual-mono code whatever its
            // type; the linked meter below uses the real codes instead.
            if (numChannels == 2)
                r.weighted->setChannel(0, LOUDNESS_R128_DUAL_MONO);
            else if (const int t = channelTypeOf(i); t != 0)
                r.weighted->setChannel(0, channelCodeForType(t, pairBase));
        }
        if (r.rms != nullptr)
        {
            // The unweighted states give every channel the same code, so the RMS also counts
            // channels that the weighted loudness leaves out, such as the LFE.
            r.rms->setChannel(0, LOUDNESS_R128_LEFT);
            r.rms->setPassThrough(true);
        }
        r.counter.fill(fullCounter);
    }

    if (numChannels != 0 && rateValid)
    {
        // Too many channels rule out only the linked states. The per-channel meters made above
        // stay usable although init returns false.
        if (numChannels > (int)LoudnessR128State::kMaxChannels)
        {
            if (initError.empty())
                initError =
                    "The linked meter measures at most 64 channels, not " + std::to_string(numChannels);
        }
        else
        {
            linked.weighted = LoudnessR128State::create((unsigned)numChannels, (unsigned)rate, kWeightedMode,
                                                        blockSize, donatedLinked.weighted.get());
            linked.rms = LoudnessR128State::create((unsigned)numChannels, (unsigned)rate, kRmsMode, blockSize,
                                                   donatedLinked.rms.get(), false);
            if (linked.weighted == nullptr || linked.rms == nullptr)
            {
                linked.weighted.reset();
                linked.rms.reset();
                if (initError.empty())
                    initError = "Out of memory for the linked meter";
            }
        }
        if (linked.weighted != nullptr)
        {
            for (int i = 0; i < numChannels; ++i)
                if (const int t = channelTypeOf(i); t != 0)
                    linked.weighted->setChannel((unsigned)i, channelCodeForType(t, pairBase));
            for (int i = 0; i < numChannels; ++i)
                linked.rms->setChannel((unsigned)i, LOUDNESS_R128_LEFT);
            linked.rms->setPassThrough(true);
        }
        linked.counter.fill(fullCounter);
    }

    // 4095 sets bits 0 to 11, one for each measurable type. A single type sets its own bit alone:
    // type 10 gives 1024, which asks for the per-channel integrated loudness and nothing else.
    kindMask = loudnessType == LOUDNESS_WINDOW_ALL ? 4095 : (1 << loudnessType);

    // Sized ahead so that feeding float hops of up to blockSize samples needs no allocation;
    // longer hops enlarge the buffers when they arrive.
    if (numChannels > 0 && blockSize > 0)
    {
        interleaveBuffer.assign((size_t)numChannels * (size_t)blockSize, 0.0f);
        zeroBuffer.assign((size_t)blockSize, 0.0f);
    }
    return initError.empty();
}

// Lets every window fill anew from the next hop. With the edge flags already set, a quiet next hop
// is not taken as a new crossing in threshold mode. Sums, maxima and counts are kept.
void LoudnessMeter::restartWindows()
{
    auto restart = [](ChannelRecord& r)
    {
        r.counter.fill(0);
        r.edge.fill(true);
    };
    for (auto& r : records)
        restart(r);
    restart(linked);
}

// Takes one momentary and one short-term reading from each weighted state at the present window
// lengths and drops the results. It therefore belongs after the lengths are set; the current
// values and the statistics do not change.
void LoudnessMeter::presizeWindows()
{
    auto presize = [this](ChannelRecord& r)
    {
        if (r.weighted == nullptr)
            return;
        double unused = 0.0;
        r.weighted->loudnessMomentary(&unused, momentaryWindow);
        r.weighted->loudnessShortTerm(&unused, shortTermWindow);
    };
    for (auto& r : records)
        presize(r);
    presize(linked);
}

// Window lengths take effect at the next hop without a restart, because the counters are left
// alone. The weighting index is only noted here and reaches the states in applyWeightingChange.
void LoudnessMeter::applySettings(const Settings& s)
{
    setWeightingIndex(s.weightingIndex);
    setRmsWindowMs(s.rmsWindowMs);
    setMomentaryWindowMs(s.momentaryWindowMs);
    setShortTermWindowMs(s.shortTermWindowMs);
    adaptiveEdges = s.adaptiveEdges;
    adaptiveType = s.adaptiveType;
    adaptiveThreshold = s.adaptiveThreshold;
}

void LoudnessMeter::setWeightingIndex(int index)
{
    if (index != weightingIndex)
    {
        weightingIndex = index;
        weightingChanged = true;
    }
}

void LoudnessMeter::setRmsWindowMs(float ms)
{
    rmsWindow = windowSamples(ms);
}

void LoudnessMeter::setMomentaryWindowMs(float ms)
{
    momentaryWindow = windowSamples(ms);
}

void LoudnessMeter::setShortTermWindowMs(float ms)
{
    shortTermWindow = windowSamples(ms);
}

void LoudnessMeter::setContourlessIntegrated(bool on)
{
    // Returning on an unchanged value matters, since a repeated call would otherwise restart every
    // window.
    if (on == contourlessIntegrated)
        return;
    contourlessIntegrated = on;
    restartWindows();
}

// Sets the counter of slot k to zero where the signal passes between quiet and loud, so that a
// window does not mix both sides. It has to run before the caller reads the counter for this hop.
void LoudnessMeter::edgeCheck(ChannelRecord& r, int k, float p)
{
    if (!adaptiveEdges)
        return;
    r.pilot[(size_t)k] = p;
    if (adaptiveType == ADAPTIVE_SILENCE)
    {
        // In silence mode every silent hop zeroes the counter, not just the first, and the first
        // hop with sound zeroes it once more.
        if (std::isinf(p))
        {
            r.edge[(size_t)k] = true;
            r.counter[(size_t)k] = 0;
        }
        else if (r.edge[(size_t)k])
        {
            r.edge[(size_t)k] = false;
            r.counter[(size_t)k] = 0;
        }
    }
    else if (adaptiveType == ADAPTIVE_THRESHOLD)
    {
        // In threshold mode only a crossing restarts the window. With a threshold of -50 and the
        // flag clear, pilots of -60, -60 and -30 zero the counter at the first and third hop,
        // while the second lets the quiet window grow.
        if (p < adaptiveThreshold)
        {
            if (!r.edge[(size_t)k])
            {
                r.edge[(size_t)k] = true;
                r.counter[(size_t)k] = 0;
            }
        }
        else if (r.edge[(size_t)k])
        {
            r.edge[(size_t)k] = false;
            r.counter[(size_t)k] = 0;
        }
    }
}

// Collects the finite current values. Silent hops are skipped, so they do not lower the average:
// -20, minus infinity and -24 leave a sum of -44, a count of 2 and a maximum of -20.
void LoudnessMeter::statistics(ChannelRecord& r, int k)
{
    const float v = r.current[(size_t)k];
    if (std::isinf(v) || std::isnan(v))
        return;
    float& s = r.sum[(size_t)k];
    float& m = r.max[(size_t)k];
    s = std::isinf(s) ? v : s + v;
    m = std::isinf(m) ? v : std::max(m, v);
    r.count[(size_t)k] += 1.0f;
}

float LoudnessMeter::integratedValue(ChannelRecord& r, LoudnessR128State& state)
{
    IntegratedCache& c = r.integrated;
    // The gated loudness is computed again only when the number of gated blocks has changed. The
    // state is part of the key because the contourless switch makes the same record read from its
    // other state.
    if (c.valid && c.state == &state && c.blockCount == state.getGatedBlockCount())
        return c.value;
    double v = 0.0;
    const int result = state.integratedLoudness(&v);
    c.value = valueOf(result, v);
    c.state = &state;
    c.blockCount = state.getGatedBlockCount();
    c.valid = true;
    return c.value;
}

// Trims the weighted state's mode to the kinds in the mask for one feed. Returns false, leaving
// savedMode unset, when the record needs no weighted feed; a linked record is fed regardless. A
// true result must be paired with endWeightedFeed.
bool LoudnessMeter::beginWeightedFeed(ChannelRecord& r, bool isLinked, int& savedMode) const
{
    const int mask = kindMask;
    const int truePeakBit = isLinked ? 8 : 3;
    const int peakBit = isLinked ? 9 : 4;
    const int integratedBit = isLinked ? 11 : 10;
    const bool feedWeighted = isLinked || maskHasAny(mask, {isLinked ? 5 : 0, isLinked ? 6 : 1, truePeakBit,
                                                            peakBit, integratedBit});
    if (!feedWeighted)
        return false;
    LoudnessR128State& w = *r.weighted;
    savedMode = w.getMode();
    setFlagBits(w, kIntegratedBit, maskHas(mask, integratedBit));
    int mode = w.getMode();
    if (!maskHas(mask, truePeakBit))
        mode &= ~kTruePeakBit;
    // Sample peaks stay on for the true-peak kind too, because readRecord takes the larger of both
    // peaks.
    if (!maskHas(mask, truePeakBit) && !maskHas(mask, peakBit))
        mode &= ~kSamplePeakBit;
    w.setMode(mode);
    return true;
}

// Puts back only the two peak bits, so the integrated bit chosen in beginWeightedFeed remains.
// This has to happen before readRecord, which tests the peak bits of a channel's mode before it
// reads the peaks.
void LoudnessMeter::endWeightedFeed(ChannelRecord& r, int savedMode)
{
    LoudnessR128State& w = *r.weighted;
    w.setMode((w.getMode() & ~(kTruePeakBit | kSamplePeakBit)) |
              (savedMode & (kTruePeakBit | kSamplePeakBit)));
}

bool LoudnessMeter::beginRmsFeed(ChannelRecord& r, bool isLinked, int& savedMode) const
{
    const int mask = kindMask;
    const int integratedBit = isLinked ? 11 : 10;
    // With the contourless switch on, the integrated loudness comes from the unweighted state,
    // which then has to be fed even if no RMS kind is wanted.
    const bool unweightedIntegrated = contourlessIntegrated && maskHas(mask, integratedBit);
    if (!maskHas(mask, isLinked ? 7 : 2) && !unweightedIntegrated)
        return false;
    LoudnessR128State& rms = *r.rms;
    // Set before savedMode is taken, so restoring the mode after the feed keeps this choice.
    setFlagBits(rms, kIntegratedBit, unweightedIntegrated);
    // Nothing reads the RMS state's momentary or short-term values (the RMS kind takes its
    // energy from the ring), so neither window is fed (see init for the momentary one).
    savedMode = rms.getMode();
    rms.setMode(savedMode & ~kShortTermOnlyBit);
    return true;
}

// Feeds one hop to the states that need it and reads the results, in that order because the
// readings cover the samples just added. For the linked record x is interleaved and n counts
// frames, not samples.
void LoudnessMeter::feedRecord(ChannelRecord& r, const float* x, int n, bool isLinked)
{
    int savedMode = 0;
    if (beginWeightedFeed(r, isLinked, savedMode))
    {
        r.weighted->addFrames(x, (size_t)n, 1.0);
        endWeightedFeed(r, savedMode);
    }
    if (beginRmsFeed(r, isLinked, savedMode))
    {
        r.rms->addFrames(x, (size_t)n, 1.0);
        r.rms->setMode(savedMode);
    }
    readRecord(r, x, n, isLinked);
}

// Either state may be null when its record does not need the feed; the other is then fed alone,
// and with both null nothing happens.
void LoudnessMeter::feedStates(LoudnessR128State* a, const float* x, LoudnessR128State* b, const float* y,
                               int n)
{
    int results[2];
    if (a != nullptr && b != nullptr)
        LoudnessR128State::addFramesPair(*a, x, *b, y, (size_t)n, 1.0, results);
    else if (a != nullptr)
        a->addFrames(x, (size_t)n, 1.0);
    else if (b != nullptr)
        b->addFrames(y, (size_t)n, 1.0);
}

void LoudnessMeter::feedRecordPair(ChannelRecord& r, const float* x, ChannelRecord& s, const float* y, int n)
{
    // feedRecord of both records, their states fed side by side.
    int savedModes[2] = {0, 0};
    const bool weighted[2] = {beginWeightedFeed(r, false, savedModes[0]),
                              beginWeightedFeed(s, false, savedModes[1])};
    feedStates(weighted[0] ? r.weighted.get() : nullptr, x, weighted[1] ? s.weighted.get() : nullptr, y, n);
    if (weighted[0])
        endWeightedFeed(r, savedModes[0]);
    if (weighted[1])
        endWeightedFeed(s, savedModes[1]);

    // The saved modes can be reused here because both weighted feeds have already been ended. The
    // two records must be different ones, as their states are changed side by side.
    const bool rms[2] = {beginRmsFeed(r, false, savedModes[0]), beginRmsFeed(s, false, savedModes[1])};
    feedStates(rms[0] ? r.rms.get() : nullptr, x, rms[1] ? s.rms.get() : nullptr, y, n);
    if (rms[0])
        r.rms->setMode(savedModes[0]);
    if (rms[1])
        s.rms->setMode(savedModes[1]);

    readRecord(r, x, n, false);
    readRecord(s, y, n, false);
}

// Expects both states to exist and to have taken in this hop already. The linked types lie at
// other mask bits than the per-channel ones, but both use the same algorithm slots of their own
// record.
void LoudnessMeter::readRecord(ChannelRecord& r, const float* x, int n, bool isLinked)
{
    LoudnessR128State& w = *r.weighted;
    LoudnessR128State& rms = *r.rms;
    const int mask = kindMask;
    const int momentaryBit = isLinked ? 5 : 0;
    const int shortTermBit = isLinked ? 6 : 1;
    const int rmsBit = isLinked ? 7 : 2;
    const int truePeakBit = isLinked ? 8 : 3;
    const int peakBit = isLinked ? 9 : 4;
    const int integratedBit = isLinked ? 11 : 10;
    const bool unweightedIntegrated = contourlessIntegrated && maskHas(mask, integratedBit);

    // The pilot of the edge detection: the weighted loudness of this hop. A hop of digital
    // silence reads -inf even while the weighting filter's tail of earlier sound decays.
    const size_t hopSamples = (size_t)n * (isLinked ? records.size() : 1u);
    const bool silentHop = adaptiveEdges && std::all_of(x, x + hopSamples, [](float v) { return v == 0.0f; });
    float pilot = kNoLevel;
    // The RMS kind is missing from this test because it takes its own pilot from the unweighted
    // state further down.
    if (adaptiveEdges && !silentHop && maskHasAny(mask, {momentaryBit, shortTermBit, integratedBit}))
    {
        double v = 0.0;
        const int result = w.loudnessOfLast((unsigned)n, &v);
        pilot = valueOf(result, v);
    }

    auto windowed = [&](int slot, int window, bool shortTerm)
    {
        edgeCheck(r, slot, pilot);
        int& counter = r.counter[(size_t)slot];
        // After a restart at 48 kHz, with hops of 4800 samples and a momentary window of 19200,
        // the totals 4800, 9600 and 14400 give partial readings and the fourth hop reads the full
        // window.
        const int total = counter + n;
        double v = 0.0;
        int result;
        if (total >= window)
            result = shortTerm ? w.loudnessShortTerm(&v, window) : w.loudnessMomentary(&v, window);
        else
        {
            if (counter == 0)
                w.restartRunningSums();
            result = shortTerm ? w.loudnessShortTermPartial((unsigned)total, &v)
                               : w.loudnessMomentaryPartial((unsigned)total, &v);
        }
        r.current[(size_t)slot] = valueOf(result, v);
        statistics(r, slot);
        // The cap keeps the counter from overflowing during long playback.
        counter = std::min(shortTermWindow, counter + n);
    };

    if (maskHas(mask, momentaryBit))
        windowed(LOUDNESS_ALGORITHM_MOMENTARY, momentaryWindow, false);
    if (maskHas(mask, shortTermBit))
        windowed(LOUDNESS_ALGORITHM_SHORT_TERM, shortTermWindow, true);
    if (maskHas(mask, integratedBit))
    {
        const int slot = LOUDNESS_ALGORITHM_INTEGRATED;
        edgeCheck(r, slot, pilot);
        int& counter = r.counter[(size_t)slot];
        // The integrated value has no window of its own. Its counter serves only to tell a
        // restart, at which the running sums begin again.
        if (counter == 0 && n < shortTermWindow)
            w.restartRunningSums();
        if (unweightedIntegrated)
        {
            // The gated loudness of the unweighted samples, on the RMS scale like the RMS kinds.
            const float v = integratedValue(r, rms);
            r.current[(size_t)slot] =
                std::isinf(v) ? v : rmsOf(LOUDNESS_R128_SUCCESS, v, isLinked ? (int)rms.getNumChannels() : 1);
        }
        else
            r.current[(size_t)slot] = integratedValue(r, w);
        statistics(r, slot);
        counter = std::min(shortTermWindow, counter + n);
    }
    if (maskHas(mask, rmsBit))
    {
        const int slot = LOUDNESS_ALGORITHM_RMS;
        const int m = isLinked ? (int)rms.getNumChannels() : 1;
        if (adaptiveEdges)
        {
            double v = 0.0;
            const int result = rms.loudnessOfLast((unsigned)n, &v);
            // The pilot is taken with a channel count of 1, so for the linked record the threshold
            // is compared with the summed level of the channels, while the value stored below is
            // their mean.
            edgeCheck(r, slot, silentHop ? kNoLevel : rmsOf(result, v, 1));
        }
        int& counter = r.counter[(size_t)slot];
        const int total = counter + n;
        // After a restart the window grows with the samples received until it reaches the set
        // length, so no sound from before the edge enters the RMS.
        const int window = std::min(rmsWindow, total);
        if (counter == 0)
            rms.restartRunningSums();
        double v = 0.0;
        const int result = rms.loudnessOfLast((unsigned)std::max(window, 0), &v);
        r.current[(size_t)slot] = rmsOf(result, v, m);
        statistics(r, slot);
        counter = std::min(shortTermWindow, counter + n);
    }
    if (!isLinked)
    {
        // The comparison holds only if all bits of the true-peak mode are set, not just one of
        // them.
        if (maskHas(mask, truePeakBit) && w.getMode() == (w.getMode() | LOUDNESS_R128_MODE_TRUE_PEAK))
        {
            // The interpolated peak can come out below the highest sample, so the larger of the
            // two counts. A peak of 0.5 gives -6.02 dB.
            r.current[LOUDNESS_ALGORITHM_TRUE_PEAK] =
                decibels(std::max(w.getBlockTruePeak(0), w.getBlockSamplePeak(0)));
            statistics(r, LOUDNESS_ALGORITHM_TRUE_PEAK);
        }
        if (maskHas(mask, peakBit) && w.getMode() == (w.getMode() | LOUDNESS_R128_MODE_SAMPLE_PEAK))
        {
            r.current[LOUDNESS_ALGORITHM_PEAK] = decibels(w.getBlockSamplePeak(0));
            statistics(r, LOUDNESS_ALGORITHM_PEAK);
        }
    }
    else
    {
        if (maskHas(mask, truePeakBit))
        {
            double p = 0.0;
            // The linked peak is the highest of any single channel, not a sum over the channels.
            for (unsigned ch = 0; ch < w.getNumChannels(); ++ch)
                p = std::max(p, std::max(w.getBlockTruePeak(ch), w.getBlockSamplePeak(ch)));
            r.current[LOUDNESS_ALGORITHM_TRUE_PEAK] = decibels(p);
            statistics(r, LOUDNESS_ALGORITHM_TRUE_PEAK);
        }
        if (maskHas(mask, peakBit))
        {
            double p = 0.0;
            for (unsigned ch = 0; ch < w.getNumChannels(); ++ch)
                p = std::max(p, w.getBlockSamplePeak(ch));
            r.current[LOUDNESS_ALGORITHM_PEAK] = decibels(p);
            statistics(r, LOUDNESS_ALGORITHM_PEAK);
        }
    }
}

// A null pointer stands for a silent channel. The returned zeros stay valid until a longer hop
// enlarges the buffer.
const float* LoudnessMeter::samplesOrSilence(const float* samples, int n)
{
    if (samples != nullptr)
        return samples;
    if ((int)zeroBuffer.size() < n)
        zeroBuffer.assign((size_t)n, 0.0f);
    return zeroBuffer.data();
}

// Only the weighted states get the index, since the RMS states pass the signal through. Doing it
// at the start of a hop keeps one weighting for all channels of that hop.
void LoudnessMeter::applyWeightingChange()
{
    if (!weightingChanged)
        return;
    for (auto& r : records)
        if (r.weighted != nullptr)
            r.weighted->setWeightingIndex(weightingIndex);
    if (linked.weighted != nullptr)
        linked.weighted->setWeightingIndex(weightingIndex);
    weightingChanged = false;
}

// Writes one channel into its column of the interleaved hop: with two channels, sample j of
// channel 1 goes to position 2j + 1. Returns false, writing nothing, when the mask holds no linked
// kind.
bool LoudnessMeter::linksChannel(int channel, const float* samples, int n)
{
    const int numChannels = (int)records.size();
    if (!maskHasAny(kindMask, {5, 6, 7, 8, 9, 11}))
        return false;
    if (interleaveBuffer.size() < (size_t)numChannels * (size_t)n)
        interleaveBuffer.resize((size_t)numChannels * (size_t)n, 0.0f);
    for (int j = 0; j < n; ++j)
        interleaveBuffer[(size_t)j * (size_t)numChannels + (size_t)channel] = samples[j];
    return true;
}

// Feeds one channel. The linked record is measured when the last channel arrives, so the channels
// of a hop have to come in with the same n and the last one at the end; otherwise it would read
// samples left from an earlier hop.
void LoudnessMeter::addFrames(int channel, const float* samples, int n)
{
    if (n < 1)
        return;
    samples = samplesOrSilence(samples, n);
    applyWeightingChange();

    ChannelRecord& r = records[(size_t)channel];
    r.current.fill(kNoLevel);
    if (r.weighted != nullptr && (kindMask & kPerChannelKinds) != 0)
        feedRecord(r, samples, n, false);

    if (linksChannel(channel, samples, n) && channel == (int)records.size() - 1 && linked.weighted != nullptr)
        feedRecord(linked, interleaveBuffer.data(), n, true);
}

void LoudnessMeter::addFrames(const float* const* samples, int n)
{
    if (n < 1)
        return;
    const int numChannels = (int)records.size();
    std::array<const float*, kLoudnessMaxChannels> x;
    // All channels share one n, so the zero buffer grows at most at the first null channel and the
    // pointers collected before stay valid.
    for (int c = 0; c < numChannels; ++c)
        x[(size_t)c] = samplesOrSilence(samples[c], n);
    applyWeightingChange();

    for (auto& r : records)
        r.current.fill(kNoLevel);
    if ((kindMask & kPerChannelKinds) != 0)
        for (int c = 0; c < numChannels;)
        {
            ChannelRecord& r = records[(size_t)c];
            // Neighbouring channels go in pairs when both have states: five channels are fed as 0
            // and 1, 2 and 3, then 4 alone.
            if (r.weighted != nullptr && c + 1 < numChannels && records[(size_t)c + 1].weighted != nullptr)
            {
                feedRecordPair(r, x[(size_t)c], records[(size_t)c + 1], x[(size_t)c + 1], n);
                c += 2;
                continue;
            }
            if (r.weighted != nullptr)
                feedRecord(r, x[(size_t)c], n, false);
            ++c;
        }

    bool links = false;
    // Each call gives the same answer, as it depends only on the mask, so keeping the last one is
    // enough. Without channels it stays false.
    for (int c = 0; c < numChannels; ++c)
        links = linksChannel(c, x[(size_t)c], n);
    if (links && linked.weighted != nullptr)
        feedRecord(linked, interleaveBuffer.data(), n, true);
}

void LoudnessMeter::addFrames(int channel, const double* samples, int n)
{
    if (samples == nullptr)
    {
        // The cast selects the float overload, which treats null as silence.
        addFrames(channel, static_cast<const float*>(nullptr), n);
        return;
    }
    if (n < 1)
        return;
    if ((int)conversionBuffer.size() < n)
        conversionBuffer.resize((size_t)n);
    for (int i = 0; i < n; ++i)
        conversionBuffer[(size_t)i] = (float)samples[i];
    addFrames(channel, conversionBuffer.data(), n);
}

// Types 0 to 4, 10 and 13 belong to a channel and throw std::out_of_range for one that does not
// exist. Any other type reads the linked record and ignores the channel.
const LoudnessMeter::ChannelRecord& LoudnessMeter::recordFor(int channel, int type) const
{
    const bool perChannel = (type >= 0 && type <= 4) || type == 10 || type == 13;
    if (!perChannel)
        return linked;
    if (channel < 0 || (size_t)channel >= records.size())
        throw std::out_of_range("LoudnessMeter: no record for channel " + std::to_string(channel));
    return records[(size_t)channel];
}

float LoudnessMeter::getValue(int channel, int type, bool accumulated) const
{
    const ChannelRecord& r = recordFor(channel, type);
    const size_t k = (size_t)algorithmTypeOf(type);
    if (!accumulated)
        return r.current[k];
    // Accumulated peaks are the maximum so far, the other kinds the plain mean of their decibel
    // values: -20 and -24 give -22. A count of zero gives minus infinity instead of a division by
    // zero.
    if (type == 3 || type == 4 || type == 8 || type == 9)
        return r.max[k];
    return r.count[k] > 0.0f ? r.sum[k] / r.count[k] : kNoLevel;
}

// Type 0 selects the channel's own record, so an invalid channel throws. Code 0 is what
// channelCodeForType gives to channels left out of the loudness, such as the LFE.
bool LoudnessMeter::channelIsUsed(int channel) const
{
    const ChannelRecord& r = recordFor(channel, 0);
    return r.weighted != nullptr && r.weighted->getNumChannels() > 0 && r.weighted->getChannelCode(0) != 0;
}

// A negative channel asks for the linked state. The result is null for an unknown channel or a
// state that init could not make; the record keeps ownership, so the pointer ends with the next
// init.
const LoudnessR128State* LoudnessMeter::getWeightedState(int channel) const
{
    if (channel < 0)
        return linked.weighted.get();
    return (size_t)channel < records.size() ? records[(size_t)channel].weighted.get() : nullptr;
}

const LoudnessR128State* LoudnessMeter::getRmsState(int channel) const
{
    if (channel < 0)
        return linked.rms.get();
    return (size_t)channel < records.size() ? records[(size_t)channel].rms.get() : nullptr;
}

} // namespace ryx
