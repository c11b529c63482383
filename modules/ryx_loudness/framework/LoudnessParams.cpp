/*
 * Resets the loudness parameters to the table defaults and turns their raw slot values into the
 * numbers the processing needs. The size getters read a units slot, pick the matching value slot
 * and convert it to whole samples with the current sample rate and tempo; all of them round up
 * through ceilToSize except getLookahead, which clamps to the look-ahead budget instead. Static
 * helpers map algorithms, window types and slot families onto each other and rely on consecutive
 * slot numbering. A separate group of relaxed atomics remembers the parameter in context until it
 * expires on the clock of getTimeMs.
 */
#include "LoudnessParams.h"

#include "LoudnessParamTables.h"
#include "PluginRunMode.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
constexpr float kUnknownTempoBpm = 128.0f;
// Three seconds, counted from construction or from the last setQuietPeriodStart; setParamContext
// ignores calls during this time.
constexpr std::int64_t kContextQuietPeriodNs = 3'000'000'000;
constexpr int kMinBlocksize = 32;

// The epoch of the steady clock is arbitrary, so these values are only good for differences
// between each other.
std::int64_t steadyNowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** The engine clock truncated to a 32-bit int. The clock outgrows the int range after about
    24.8 days; the value wraps around instead of overflowing. */
int clockMsAsInt(double ms) noexcept
{
    const double whole = std::trunc(ms);
    // Converting a double outside the 64-bit range to an integer is undefined, so the range is
    // tested first. The negated form also sends NaN to 0.
    if (!(whole >= -9.0e18 && whole <= 9.0e18))
        return 0;
    // Going through the unsigned type keeps the low 32 bits: 2147483648 ms becomes -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(whole)));
}

// Signed overflow is undefined, so the sum is formed unsigned: 2147483647 + 1 gives -2147483648.
int wrappingAdd(int a, int b) noexcept
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

/** A tempo not known yet (infinite) counts as 128 BPM; NaN is used unchanged. */
float effectiveTempo(float bpm) noexcept
{
    return std::isinf(bpm) ? kUnknownTempoBpm : bpm;
}

/** Ceiling of a size as an int, never below lowerBound; NaN and values beyond the int range
    count as below the bound. */
int ceilToSize(float value, int lowerBound) noexcept
{
    const float c = std::ceil(value);
    // NaN fails the negated comparison. The upper limit is 2^31 because the largest int has no
    // exact float. Too large a value is not clamped to the maximum but falls to the bound: with a
    // bound of 32, 100.2 gives 101, while 10 and 3e9 both give 32.
    if (!(c >= static_cast<float>(lowerBound)) || c >= 2147483648.0f)
        return lowerBound;
    return static_cast<int>(c);
}

float msToSamples(float ms, float rate) noexcept
{
    return rate / 1000.0f * ms;
}

// The fraction is one of a beat, not of a whole note: 1/4 at 120 BPM is 500 / 4 * 1 = 125 ms, or
// 6000 samples at 48 kHz. A zero tempo or denominator yields infinity or NaN, which ceilToSize
// turns into its lower bound.
float beatsToSamples(float numerator, float denominator, float bpm, float rate) noexcept
{
    // The beats' length in ms first, then samples as for a length in ms: rate / 1000 x ms.
    // Scaling by the rate before dividing by 1000 rounds whole-sample lengths up by one
    // (16 beats at 128 BPM and 44.1 kHz are 330750 samples, not 330751).
    return msToSamples((60000.0f / bpm) / denominator * numerator, rate);
}

/** Membership of the second part of the general reset group, by kind. */
struct LateResetSet
{
    // Indexed directly by slot number without a range check, so each index in the late reset list
    // must lie below the count of its kind.
    bool floats[kPluginParamFloatCount] = {};
    bool ints[kPluginParamIntCount] = {};
    bool bools[kPluginParamBoolCount] = {};

    LateResetSet()
    {
        int count = 0;
        const auto* order = LoudnessParamTables::getLateResetOrder(count);
        for (int i = 0; i < count; ++i)
        {
            const int index = order[i].index;
            // There is no default case on purpose of the marker entry: its index of -1 matches no
            // kind and is never used as a subscript.
            switch (order[i].kind)
            {
                case PLUGIN_PARAM_KIND_FLOAT:
                    floats[index] = true;
                    break;
                case PLUGIN_PARAM_KIND_INT:
                    ints[index] = true;
                    break;
                case PLUGIN_PARAM_KIND_BOOL:
                    bools[index] = true;
                    break;
            }
        }
    }
};

const LateResetSet& lateResetSet()
{
    // Built on the first call and constant afterwards; the language makes this initialisation safe
    // when several threads arrive together.
    static const LateResetSet set;
    return set;
}
} // namespace

// The quiet period starts before the reset, so the context clearing inside resetParams returns
// early here. Setting the expiry to the current time makes getParamContextFloat treat the context
// as already expired.
LoudnessParams::LoudnessParams()
{
    quietPeriodStartNs.store(steadyNowNs(), std::memory_order_relaxed);
    const int now = clockMsAsInt(getTimeMs());
    contextExpiry.store(now, std::memory_order_relaxed);
    contextShownSince.store(now, std::memory_order_relaxed);
    LoudnessParams::resetParams(true, true, true);
}

LoudnessParams::~LoudnessParams() = default;

// Writes in three steps: general slots in index order, then the block-size group, then the late
// list in its own order. A slot without a default for this product keeps its value, and so does
// one the veto claims.
void LoudnessParams::resetParams(bool general, bool blockSize, bool transient, const PluginParamVeto& veto)
{
    constexpr ProductKind product = RyxProduct::kind;
    const bool standalone = isStandaloneProgram();
    // An empty veto keeps nothing. The veto is asked only about slots that have a default to
    // write.
    const auto keeps = [&veto](int kind, int index) { return veto && veto(kind, index); };
    const auto writeFloat = [&](int i)
    {
        if (const auto value = LoudnessParamTables::getFloatDefault(i, product))
            if (!keeps(PLUGIN_PARAM_KIND_FLOAT, i))
                setFloat(i, *value, transient);
    };
    const auto writeInt = [&](int i)
    {
        if (const auto value = LoudnessParamTables::getIntDefault(i, product))
            if (!keeps(PLUGIN_PARAM_KIND_INT, i))
                setInt(i, *value, transient);
    };
    const auto writeBool = [&](int i)
    {
        if (const auto value = LoudnessParamTables::getBoolDefault(i, standalone, product))
            if (!keeps(PLUGIN_PARAM_KIND_BOOL, i))
                setBool(i, *value, transient);
    };
    const auto inBlockSizeGroup = [](std::uint16_t flags)
    { return (flags & LOUDNESS_PARAM_BLOCK_SIZE_GROUP) != 0; };

    if (general)
    {
        // Slots of the late list and of the block-size group are passed over here, because their
        // own steps below write them.
        const auto& late = lateResetSet();
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            if (!late.floats[i] && !inBlockSizeGroup(LoudnessParamTables::floatRow(i).flags))
                writeFloat(i);
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (!late.ints[i] && !inBlockSizeGroup(LoudnessParamTables::intRow(i).flags))
                writeInt(i);
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (!late.bools[i] && !inBlockSizeGroup(LoudnessParamTables::boolRow(i).flags))
                writeBool(i);
    }

    if (blockSize)
    {
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            if (inBlockSizeGroup(LoudnessParamTables::floatRow(i).flags))
                writeFloat(i);
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (inBlockSizeGroup(LoudnessParamTables::intRow(i).flags))
                writeInt(i);
    }

    if (general)
    {
        int count = 0;
        const auto* order = LoudnessParamTables::getLateResetOrder(count);
        for (int i = 0; i < count; ++i)
        {
            // The cast to int lets the marker's -1 take the default branch, where index -1 clears
            // the context whatever kind is passed.
            switch (static_cast<int>(order[i].kind))
            {
                case PLUGIN_PARAM_KIND_FLOAT:
                    writeFloat(order[i].index);
                    break;
                case PLUGIN_PARAM_KIND_INT:
                    writeInt(order[i].index);
                    break;
                case PLUGIN_PARAM_KIND_BOOL:
                    writeBool(order[i].index);
                    break;
                default:
                    setParamContext(1, -1);
                    break;
            }
        }
    }
}

// Expects four consecutive float slots from firstSlot on: samples, milliseconds, beat numerator,
// beat denominator. Renumbering one of them breaks every caller. Units other than 1 to 3 are read
// as samples.
int LoudnessParams::unitSize(int units, int firstSlot, float bpm, int lowerBound) const
{
    const float rate = getSampleRate();
    switch (units)
    {
        case 1:
            return ceilToSize(msToSamples(getFloat(firstSlot + 1), rate), lowerBound);
        case 2:
            return ceilToSize(
                beatsToSamples(getFloat(firstSlot + 2), getFloat(firstSlot + 3), effectiveTempo(bpm), rate),
                lowerBound);
        case 3:
            // These sizes have no percentage slot of their own: the value 3 stands for the whole
            // current look-ahead.
            return ceilToSize(std::abs(getLookaheadMs()) * rate / 1000.0f, lowerBound);
        default:
            return ceilToSize(getFloat(firstSlot), lowerBound);
    }
}

int LoudnessParams::timeSize(int units, int firstSlot, int percentSlot) const
{
    const float rate = getSampleRate();
    // The look-ahead may be negative, so its magnitude is used: 50 percent of -20 ms is 10 ms, or
    // 480 samples at 48 kHz.
    if (units == 3)
        return ceilToSize(std::abs(getLookaheadMs() * getFloat(percentSlot) * 0.01f) * rate / 1000.0f, 0);
    // Other units fall back to samples. The tempo is the pending one here, whereas the block size
    // and the budgets use getBpm().
    return unitSize(units == 1 || units == 2 ? units : 0, firstSlot, getPendingBpm(), 0);
}

// The result is at least 32 samples, also for NaN: 0.5 ms at 44.1 kHz rounds up to 23 and is
// raised to 32.
int LoudnessParams::getBlocksize() const
{
    return unitSize(getInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS), PLUGIN_PARAM_FLOAT_BLOCK_SIZE, getBpm(),
                    kMinBlocksize);
}

int LoudnessParams::getLookaheadBudget() const
{
    return unitSize(getInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS), PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET,
                    getBpm(), 0);
}

int LoudnessParams::getAttackBudget() const
{
    return unitSize(getInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS), PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, getBpm(),
                    0);
}

int LoudnessParams::getAttack() const
{
    return timeSize(getInt(PLUGIN_PARAM_INT_ATTACK_UNITS), PLUGIN_PARAM_FLOAT_ATTACK,
                    PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT);
}

int LoudnessParams::getRelease() const
{
    return timeSize(getInt(PLUGIN_PARAM_INT_RELEASE_UNITS), PLUGIN_PARAM_FLOAT_RELEASE,
                    PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT);
}

// Each unit has its own named slots here, so the four-slot layout of unitSize does not apply.
// Unlisted units count as seconds. Half a minute at 48 kHz is 0.5 * 60 * 48000 = 1440000 samples.
int LoudnessParams::getHistoryLength() const
{
    const float rate = getSampleRate();
    switch (getInt(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2))
    {
        case 0:
            return ceilToSize(getFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH), 0);
        case 2:
            return ceilToSize(getFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_MINS) * 60.0f * rate, 0);
        case 3:
            return ceilToSize(beatsToSamples(getFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_NUM),
                                             getFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_DEN),
                                             effectiveTempo(getBpm()), rate),
                              0);
        default:
            return ceilToSize(getFloat(PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_SECS) * rate, 0);
    }
}

// Keeps the sign and limits the magnitude to the budget. With a budget of 480, 600 gives 480, -600
// gives -480, and -100.5 gives -100, since ceil rounds towards positive infinity. NaN and the
// limits are tested before the casts, so an infinite value never reaches one.
int LoudnessParams::getLookahead() const
{
    const float samples =
        std::ceil(msToSamples(getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2), getSampleRate()));
    const int budget = getLookaheadBudget();
    if (std::isnan(samples))
        return 0;
    if (samples >= 0.0f)
        return samples >= static_cast<float>(budget) ? budget : static_cast<int>(samples);
    return -samples >= static_cast<float>(budget) ? -budget : static_cast<int>(samples);
}

// Type 13 stands for whatever type the loudness type slot holds. Linked and unlinked variants
// share a length; types without a fixed one last one block, so 480 samples at 48 kHz give 10 ms.
float LoudnessParams::getWindowMs(int windowType) const
{
    if (windowType == 13)
        windowType = getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    switch (windowType)
    {
        case 0:
        case 5:
            return 400.0f;
        case 1:
        case 6:
        case 10:
        case 11:
            return 3000.0f;
        case 2:
        case 7:
            return 300.0f;
        default:
            return static_cast<float>(getBlocksize()) * 1000.0f / getSampleRate();
    }
}

int LoudnessParams::getFftSize() const
{
    const int value = getInt(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE);
    // Tested before shifting, as a negative shift is undefined: 0 gives 128, 4 gives 2048, 9 gives
    // 65536.
    return value >= 0 && value <= 9 ? 128 << value : 2048;
}

bool LoudnessParams::isPeakWindowType(int windowType) const
{
    if (windowType == 13)
        windowType = getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    return windowType == 3 || windowType == 4 || windowType == 8 || windowType == 9;
}

// Algorithms 0 to 4 keep their number when unlinked and add 5 when linked. Algorithm 5 needs 10
// and 11, because 5 already means linked algorithm 0. Unknown algorithms are treated as 0.
int LoudnessParams::getWindowType(int algorithm, bool linked) noexcept
{
    switch (algorithm)
    {
        case 1:
        case 2:
        case 3:
        case 4:
            return linked ? algorithm + 5 : algorithm;
        case 5:
            return linked ? 11 : 10;
        default:
            return linked ? 5 : 0;
    }
}

// Undoes getWindowType and drops the link state: algorithm 3 linked is type 8, and 8 - 5 gives 3
// again. Type 13 is not looked up here and returns 0 like other unlisted types.
int LoudnessParams::getAlgorithmType(int windowType) noexcept
{
    switch (windowType)
    {
        case 1:
        case 2:
        case 3:
        case 4:
            return windowType;
        case 6:
        case 7:
        case 8:
        case 9:
            return windowType - 5;
        case 10:
        case 11:
            return 5;
        default:
            return 0;
    }
}

namespace
{
// Relies on the six slots of a family being numbered consecutively in algorithm order; an
// algorithm outside 1 to 5 gets the first slot.
int familyParam(int first, int algorithm) noexcept
{
    return algorithm >= 1 && algorithm <= 5 ? first + algorithm : first;
}
} // namespace

int LoudnessParams::getLimiterThresholdParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_MOMENTARY, algorithm);
}

int LoudnessParams::getLimiterCeilingParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_FLOAT_LIMITER_CEILING_MOMENTARY, algorithm);
}

int LoudnessParams::getLimiterLookaheadParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY, algorithm);
}

int LoudnessParams::getLimiterAttackParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_MOMENTARY, algorithm);
}

// From here on the families are bool slots, so the result must not be used as a float index.
int LoudnessParams::getEnableParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_BOOL_ENABLE_MOMENTARY, algorithm);
}

int LoudnessParams::getChannelLinkParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_BOOL_CHANNEL_LINK_MOMENTARY, algorithm);
}

int LoudnessParams::getThresholdLinkParam(int algorithm) noexcept
{
    return familyParam(PLUGIN_PARAM_BOOL_THRESHOLD_LINK_MOMENTARY, algorithm);
}

// The family's enum value is itself its first bool slot. Role 1 and unknown roles return the slot
// count, one past the last valid index, so callers must check before using it.
int LoudnessParams::snapshotParam(SnapshotFamily family, int role) noexcept
{
    switch (role)
    {
        case 0:
            return family;
        case 2:
            return family + 1;
        case 3:
            return family + 2;
        default:
            return kPluginParamBoolCount;
    }
}

bool LoudnessParams::isMeterCategory(int category) noexcept
{
    return category >= 0x20000 && category <= 0x20005;
}

// Old values n and n + 4 mean the same mode: 2 and 6 both become 3. Anything unlisted, 0 and 4
// included, becomes 1.
int LoudnessParams::timingModeFromV1(int legacyValue) noexcept
{
    switch (legacyValue)
    {
        case 1:
        case 5:
            return 2;
        case 2:
        case 6:
            return 3;
        case 3:
        case 7:
            return 4;
        default:
            return 1;
    }
}

void LoudnessParams::setParamContext(int kind, int index)
{
    // Measured on the steady clock even in a capture run, unlike the expiry below, which follows
    // getTimeMs.
    if (steadyNowNs() - quietPeriodStartNs.load(std::memory_order_relaxed) < kContextQuietPeriodNs)
        return;
    const int now = clockMsAsInt(getTimeMs());
    if (index == -1)
    {
        contextKind.store(0, std::memory_order_relaxed);
        contextIndex.store(-1, std::memory_order_relaxed);
        contextExpiry.store(now, std::memory_order_relaxed);
        return;
    }
    // The start time is renewed only when no context was set or the kind changes; moving to
    // another index of the same kind keeps it.
    if (contextIndex.load(std::memory_order_relaxed) == -1 ||
        contextKind.load(std::memory_order_relaxed) != kind)
        contextShownSince.store(now, std::memory_order_relaxed);
    contextExpiry.store(wrappingAdd(now, contextHoldMs), std::memory_order_relaxed);
    contextKind.store(kind, std::memory_order_relaxed);
    contextIndex.store(index, std::memory_order_relaxed);
}

// Reading also clears a context that has expired. One stored with a kind other than 1 yields -1
// but stays in place.
int LoudnessParams::getParamContextFloat()
{
    const int now = clockMsAsInt(getTimeMs());
    // Compared unsigned so that the order survives the wrap past the int range: 2147483647 + 1000
    // is stored as -2147482649, which a signed comparison would take as long expired.
    if (static_cast<unsigned>(now) >= static_cast<unsigned>(contextExpiry.load(std::memory_order_relaxed)))
    {
        contextKind.store(0, std::memory_order_relaxed);
        contextIndex.store(-1, std::memory_order_relaxed);
        return -1;
    }
    return contextKind.load(std::memory_order_relaxed) == 1 ? contextIndex.load(std::memory_order_relaxed)
                                                            : -1;
}

// Expects nanoseconds of the same steady clock; a time more than three seconds back ends the quiet
// period at once.
void LoudnessParams::setQuietPeriodStart(std::int64_t steadyClockNs) noexcept
{
    quietPeriodStartNs.store(steadyClockNs, std::memory_order_relaxed);
}

// In a capture run 96000 processed samples at 48 kHz read as 2000 ms, and time stands still while
// nothing is processed.
double LoudnessParams::getTimeMs() const
{
    // A capture run renders offline: its clock is the audio time of the processed samples.
    if (isCaptureMode())
        return static_cast<double>(processedSamples.load(std::memory_order_relaxed)) / getSampleRate() *
               1000.0;
    // Set by the first call that gets here and shared by all instances, so the time counts from
    // that call.
    static const std::int64_t start = steadyNowNs();
    return static_cast<double>(steadyNowNs() - start) / 1000000.0;
}

double LoudnessParams::getTimeSamples() const
{
    return getTimeMs() * getSampleRate() / 1000.0;
}

// The direct comparison catches equal infinities, whose difference is NaN. NaN equals nothing,
// itself included.
bool LoudnessParams::equal(float a, float b) noexcept
{
    return a == b || std::abs(a - b) < 0.001f;
}

bool LoudnessParams::equal(double a, double b) noexcept
{
    return a == b || std::abs(a - b) < 0.001;
}

// Ten times coarser than equal: 1.0 and 1.005 match here but not there.
bool LoudnessParams::equalUI(float a, float b) noexcept
{
    return a == b || std::abs(a - b) < 0.01f;
}
} // namespace ryx
