// Parameter tracking of the FIR contour filter: targets from the parameters and the measured
// loudness, ballistics with optional dithered quantisation, the kernel parameters derived from
// the smoothed values, and the kernel rebuild into the idle filter slot.

#include <ryx_loudness/contour/LoudnessContourFIR.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
// One step of a 32-bit xorshift generator. State 0 would give 0 for ever, so callers must start
// from a nonzero state.
std::uint32_t xorshift(std::uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Limits first and then snaps values within 0.01 of zero to exactly 0, so a minimum of 0.005 still
// yields 0.
float limitedQuelvano(const LoudnessContourFIRInputs& in) noexcept
{
    float q = in.quelvano;
    if (q < in.quelvanoMin)
        q = in.quelvanoMin;
    else if (q > in.quelvanoMax)
        q = in.quelvanoMax;
    return std::abs(q) < 0.01f ? 0.0f : q;
}
} // namespace

// Linked channels all follow channel 0. In the contour product a contour that does not depend on
// level links them too; computeTargets adds no loudness offset for such a contour.
bool LoudnessContourFIR::isLinked(const LoudnessContourFIRInputs& in) const noexcept
{
    const int t = in.loudnessType;
    const bool linkedType = (t >= 5 && t <= 9) || t == 11;
    if constexpr (isGainProduct())
        return linkedType;
    else
        return linkedType || !isLevelDependentContour(in.loudnessContourType);
}

void LoudnessContourFIR::computeTargets(int c, const LoudnessContourFIRInputs& in)
{
    Channel& ch = channels[static_cast<std::size_t>(c)];
    const bool adaptiveApplies =
        in.adaptiveSPL && (isGainProduct() || isLevelDependentContour(in.loudnessContourType));
    float offset = 0.0f;
    // A measurement that is infinite or NaN leaves the offset at 0, so the plain reference level
    // is used.
    if (adaptiveApplies && std::isfinite(in.calibrationOffset) && std::isfinite(in.lookaheadLoudness))
    {
        // For example, a loudness of -20 with a calibration offset of -18 gives -2, which turns a
        // reference of 83 into 81 if the limits allow it.
        offset = in.lookaheadLoudness - in.calibrationOffset;
        if (offset > in.referenceOffsetMax)
            offset = in.referenceOffsetMax;
        else if (offset < in.referenceOffsetMin)
            offset = in.referenceOffsetMin;
    }
    auto& t = ch.targets;
    t[trackedReference] = in.referenceSPL + offset;
    t[trackedWeight] = in.contourWeight / 100.0f;
    t[trackedOutputGain] = in.outputGain;
    if constexpr (isGainProduct())
    {
        switch (in.quelvanoMode)
        {
            case 0:
                t[trackedQuelvano] = limitedQuelvano(in);
                t[trackedTarget] = 0.0f;
                break;
            case 1:
                t[trackedQuelvano] = 0.0f;
                t[trackedTarget] = in.targetSPL;
                break;
            // Here the offset moves the target together with the reference, so the distance
            // between them does not depend on loudness. In mode 1 only the reference moves.
            case 2:
                t[trackedQuelvano] = 0.0f;
                t[trackedTarget] = offset + in.targetSPL;
                break;
            case 3:
                t[trackedQuelvano] = 0.0f;
                t[trackedTarget] = 0.0f;
                // Mode 3 applies the Quelvano as plain gain: the tracked difference heads for 0,
                // so the contour kernel is not shaped by it.
                t[trackedOutputGain] = limitedQuelvano(in) + in.outputGain;
                break;
            default:
                break; // other modes keep the previous Quelvano and target targets
        }
    }
    else
    {
        t[trackedQuelvano] = limitedQuelvano(in);
        t[trackedTarget] = 0.0f;
    }
}

void LoudnessContourFIR::smooth(int c, bool linked, const LoudnessContourFIRInputs& in)
{
    Channel& ch = channels[static_cast<std::size_t>(c)];
    // There is no ramp from an infinite level, so every tracked value jumps to its target.
    if (std::isinf(ch.current[trackedReference]))
        ch.current = ch.targets;

    // Starts as the exact targets. The dither loop below replaces four of them with quantised
    // values; the weight stays exact.
    std::array<float, trackedCount> effective = ch.targets;
    const int ballistics = in.ballisticsType;
    const float q = in.ditherStrength * 0.25f;
    if ((ballistics == 0 || ballistics == 2) && q > 0.0f)
    {
        // Linked channels share channel 0's generator, so they round alike and do not drift apart.
        // Unlinked channels get seeds that depend on their index.
        Channel& ditherOwner = linked ? channels.front() : ch;
        const std::uint32_t seed =
            (linked ? 1u : static_cast<std::uint32_t>(c) + 1u) * 0x9E3779B9u ^ 0xA5A5A5A5u;
        // buildInto sets the state to 0 once a channel has settled, so the sequence restarts from
        // the seed with the next move.
        if (ditherOwner.ditherState == 0)
            ditherOwner.ditherState = seed != 0 ? seed : 0xA5A5A5A5u;
        // New numbers are drawn once per block identity. In linked mode channel 0 draws them and
        // the other channels reuse the offset.
        if (!(ditherOwner.ditherBlockValid && ditherOwner.ditherBlock == in.blockIdentity))
        {
            ditherOwner.ditherBlock = in.blockIdentity;
            ditherOwner.ditherBlockValid = true;
            const std::uint32_t u1 = xorshift(ditherOwner.ditherState);
            const std::uint32_t u2 = xorshift(u1);
            ditherOwner.ditherState = u2;
            // The difference of two uniform values lies between -1 and 1 with a triangular
            // distribution, so the offset stays within half a step: with q = 0.25, within 0.125
            // either way.
            ditherOwner.ditherOffset =
                static_cast<float>((u1 * 0x1p-32 - u2 * 0x1p-32) * static_cast<double>(q) / 2.0);
        }
        const float offset = ditherOwner.ditherOffset;
        for (int k : {trackedReference, trackedOutputGain, trackedQuelvano, trackedTarget})
        {
            const float target = ch.targets[static_cast<std::size_t>(k)];
            const float current = ch.current[static_cast<std::size_t>(k)];
            if (!std::isfinite(target) || !std::isfinite(current))
                continue;
            // Moves in whole steps of q from the current value. With q = 0.25, current 80 and
            // target 80.3, an offset of 0 rounds 1.2 to 1 and gives 80.25; an offset of 0.1 rounds
            // 1.6 to 2 and gives 80.5.
            effective[static_cast<std::size_t>(k)] =
                current + q * std::round((target - current + offset) / q);
        }
    }

    const int hop = getTrackingHop();
    for (int k = 0; k < trackedCount; ++k)
    {
        float& x = ch.current[static_cast<std::size_t>(k)];
        float& r = ch.slewRates[static_cast<std::size_t>(k)];
        const float t = effective[static_cast<std::size_t>(k)];
        const float d = t - x;
        // A distance below 0.001 counts as arrived: the value is left as it is, so tiny
        // differences cause no further movement.
        if (d == 0.0f || std::abs(d) < 0.001f)
        {
            r = 0.0f;
            continue;
        }
        // A rising value uses the release time, a falling one the attack time.
        const int time = d > 0.0f ? in.releaseSamples : in.attackSamples;
        if (time <= 0 || hop <= 0)
        {
            r = 0.0f;
            x = t;
            continue;
        }
        // The rate is taken from the distance that remains, so the approach slows down: with a
        // time of 4800, a hop of 480 and a distance of 10, the first hop moves 1 and the second
        // 0.9.
        float f = d / static_cast<float>(time);
        // These types keep the steepest rate of the move, so the same example moves 1 on each hop.
        // A rate left over from the opposite direction has the other sign and loses to f.
        if (ballistics == 2 || ballistics == 3)
            f = d > 0.0f ? std::max(f, r) : std::min(f, r);
        r = f;
        const float moved = x + static_cast<float>(hop) * f;
        // Stops at the target, which a held rate would otherwise overshoot.
        x = d > 0.0f ? std::min(moved, t) : std::max(moved, t);
    }
}

void LoudnessContourFIR::deriveParams(int c, bool linked, const LoudnessContourFIRInputs& in)
{
    Channel& ch = channels[static_cast<std::size_t>(c)];
    KernelParams& p = ch.currentParams;
    const auto& s = ch.current;
    p.weight = s[trackedWeight];
    p.makeup = in.enableMakeupGain;
    // Only unlinked channels can be flat because of low frequency; linked ones all share channel
    // 0's kernel parameters.
    p.flat = !linked && ch.lowFrequency;
    if constexpr (isGainProduct())
    {
        p.type = in.splContourType == 1   ? LOUDNESS_CONTOUR_ISO_226_2023
                 : in.splContourType == 2 ? LOUDNESS_CONTOUR_FLETCHER_MUNSON
                                          : LOUDNESS_CONTOUR_ISO_226_2003;
        switch (in.quelvanoMode)
        {
            case 0:
            case 3:
                p.level = s[trackedReference];
                p.difference = s[trackedQuelvano];
                p.gain = s[trackedOutputGain] + s[trackedQuelvano];
                break;
            case 1:
            case 2:
            {
                // With target 70 and reference 83, e is -13 and the difference becomes 13 if the
                // limits allow it. Level plus difference then gives the reference back, and mode 1
                // lowers the gain by 13 while mode 2 leaves it.
                const float e = s[trackedTarget] - s[trackedReference];
                // std::clamp requires that quelvanoMin is not above quelvanoMax.
                float m = std::clamp(std::abs(e), in.quelvanoMin, in.quelvanoMax);
                if (std::abs(m) < 0.01f)
                    m = 0.0f;
                p.difference = e >= 0.0f ? -m : m;
                p.level = s[trackedTarget];
                p.gain = in.quelvanoMode == 1 ? s[trackedOutputGain] - p.difference : s[trackedOutputGain];
                break;
            }
            default:
                break; // other modes keep the previous level, gain and difference
        }
    }
    else
    {
        p.type = in.loudnessContourType;
        p.level = s[trackedReference];
        p.gain = s[trackedOutputGain];
        p.difference = s[trackedQuelvano];
    }
}

// Brings the idle slot to the current parameters and asks process for a fade. While an earlier
// fade is still on its way out it returns without touching appliedParams, so a later call sees the
// difference and tries again.
void LoudnessContourFIR::buildInto(int c, bool linked)
{
    Channel& ch = channels[static_cast<std::size_t>(c)];
    if (ch.appliedParams.matches(ch.currentParams))
    {
        // The channel has settled, so the slew and dither history is dropped and the next move
        // starts afresh.
        ch.slewRates.fill(0.0f);
        ch.ditherBlockValid = false;
        ch.ditherBlock = 0;
        ch.ditherState = 0;
        ch.ditherOffset = 0.0f;
        return;
    }
    // The idle slot is still in use while a linear-phase fade has not reached the output.
    if (ch.fadeTail > 0)
        return;
    const int idle = 1 - ch.activeSlot;
    FilterSlot& target = ch.slots[static_cast<std::size_t>(idle)];
    const Channel& first = channels.front();
    const auto slot = static_cast<std::size_t>(idle);
    // trackParameters builds channel 0 first, so its kernel can be copied if it was built for the
    // same parameters. If channel 0 had to wait, they differ and this channel makes its own.
    const bool followsFirst = linked && c != 0 && ch.currentParams.matches(first.appliedParams);
    // A move that keeps the active kernel (a level change without a level difference) fades
    // to a twin of the active slot.
    if (twinActiveKernel(ch, followsFirst ? first.slotRecipes[slot] : recipeFor(ch.currentParams),
                         followsFirst ? &first : nullptr))
    {
        ch.appliedParams = ch.currentParams;
        ch.pending = true;
        return;
    }
    // The new kernel continues the active slot's output: input already processed keeps the
    // old kernel's contribution.
    if (!ch.faded || ch.twinSlots)
        convolution.copyState(ch.slots[static_cast<std::size_t>(ch.activeSlot)], target);
    // From here the slots hold different kernels, so the fade has to convolve both.
    ch.twinSlots = false;
    ch.appliedParams = ch.currentParams;
    if (followsFirst)
    {
        // Channel 0's kernel of the same slot, with its display spectrum and response.
        const KernelRecipe& recipe = first.slotRecipes[slot];
        if (recipe != first.builtRecipe || !reuseBuiltKernel(ch, idle, recipe))
        {
            std::copy(first.slots[slot].spectrum.data(),
                      first.slots[slot].spectrum.data() + convolution.getSpectrumSize(),
                      target.spectrum.data());
            std::copy(first.displaySpectrum.data(), first.displaySpectrum.data() + paddedSize,
                      ch.displaySpectrum.data());
            ch.slotRecipes[slot] = recipe;
            // This describes the display spectrum, which was just copied from channel 0, so
            // channel 0's value is taken along with it.
            ch.builtRecipe = first.builtRecipe;
            writeResponse(ch, &first);
        }
    }
    else
    {
        const KernelRecipe recipe = recipeFor(ch.appliedParams);
        if (!reuseBuiltKernel(ch, idle, recipe))
        {
            synthesise(c, recipe, target.spectrum.data());
            // synthesise records builtRecipe but not which slot received the spectrum, so that is
            // noted here.
            ch.slotRecipes[slot] = recipe;
            writeResponse(ch);
        }
    }
    ch.pending = true;
}

// Returns false when the caller has to supply the kernel itself. A recipe whose mix is unknown
// does not even equal itself, so a slot that was never filled cannot match by accident.
bool LoudnessContourFIR::reuseBuiltKernel(Channel& ch, int slot, const KernelRecipe& recipe)
{
    // The kernel last built lies in the slot it was built into, and the display spectrum and
    // the response show it: the same recipe again needs at most a copy of its spectra.
    if (recipe != ch.builtRecipe)
        return false;
    const auto s = static_cast<std::size_t>(slot);
    const auto other = static_cast<std::size_t>(1 - slot);
    if (ch.slotRecipes[s] != recipe)
    {
        if (ch.slotRecipes[other] != recipe)
            return false;
        const double* from = ch.slots[other].spectrum.data();
        std::copy(from, from + convolution.getSpectrumSize(), ch.slots[s].spectrum.data());
        ch.slotRecipes[s] = recipe;
    }
    ch.responseChanged = true;
    return true;
}

bool LoudnessContourFIR::twinActiveKernel(Channel& ch, const KernelRecipe& recipe, const Channel* first)
{
    const int idle = 1 - ch.activeSlot;
    // Twins must have one common history. If the last piece ran two different slots, each has its
    // own state and they cannot be treated as one.
    if (!(ch.twinSlots || !ch.faded) || recipe != ch.slotRecipes[static_cast<std::size_t>(ch.activeSlot)])
        return false;
    if (first != nullptr && recipe != first->builtRecipe)
        return false;
    if (!reuseBuiltKernel(ch, idle, recipe))
        return false;
    ch.twinSlots = true;
    return true;
}

// Runs targets, smoothing, derived parameters and build in that order, each step reading what the
// one before stored in the channel. Without `build` the values move but no kernel is made.
void LoudnessContourFIR::trackParameters(int k, bool build)
{
    if (channels.empty() || k < 0 || k >= static_cast<int>(channels.size()))
        return;
    const LoudnessContourFIRInputs& in = getInputs();
    const bool linked = isLinked(in);
    if (linked)
    {
        // Channel 0's call does the work for all channels. If the others did it too, the values
        // would move several times per hop.
        if (k != 0)
            return;
        computeTargets(0, in);
        for (std::size_t c = 1; c < channels.size(); ++c)
            channels[c].targets = channels[0].targets;
        for (int c = 0; c < static_cast<int>(channels.size()); ++c)
        {
            smooth(c, true, in);
            deriveParams(c, true, in);
        }
        // The smoothed values can differ between channels, for instance after unlinked running.
        // Copying the parameters gives all channels the same kernel anyway.
        for (std::size_t c = 1; c < channels.size(); ++c)
            channels[c].currentParams = channels[0].currentParams;
        // Ascending order matters: the other channels copy the kernel that channel 0 has just
        // built.
        if (build)
            for (int c = 0; c < static_cast<int>(channels.size()); ++c)
                buildInto(c, true);
        return;
    }
    // Unlinked: each channel's call tracks only its own channel, with its own loudness, so every
    // channel moves once per hop whatever the channel count.
    computeTargets(k, in);
    smooth(k, false, in);
    deriveParams(k, false, in);
    if (build)
        buildInto(k, false);
}
} // namespace ryx
