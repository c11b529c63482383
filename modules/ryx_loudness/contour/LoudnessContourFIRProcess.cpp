// Run time of the FIR contour filter: partitioned FFT convolution of one channel with one filter
// slot (or both slots on the same input), the cross-fade between the two slots when a new kernel
// is ready, and the calibration signal that replaces the output while calibration playback is on.

#include <ryx_loudness/contour/LoudnessContourFIR.h>
#include <ryx_loudness/contour/LoudnessRampProcessor.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ryx
{
// Writes the selected calibration signal in a loop, with a read position per channel. With a null
// dst the position still advances, so the channel keeps its place in the signal.
template <typename D> void LoudnessContourFIR::playCalibration(int channel, D* dst, int frames)
{
    if (channel < 0 || frames < 1)
        return;
    const LoudnessContourFIRInputs& in = getInputs();
    const int type = in.calibrationSignalType;
    double g = 1.0;
    // Only types 3 and 4 follow the offset, which is in dB: -6 gives a factor of about 0.501, and
    // minus infinity gives 0.
    if (type == 3 || type == 4)
        g = std::isinf(in.calibrationOffsetParam) && in.calibrationOffsetParam < 0.0f
                ? 0.0
                : std::pow(10.0, in.calibrationOffsetParam / 20.0);
    LoudnessCalibrationPlayback* playback = in.calibration;
    const LoudnessCalibrationPlayback::Signal* signal = nullptr;
    if (playback != nullptr)
    {
        if (playback->positions.size() < static_cast<std::size_t>(channel) + 1)
            playback->positions.resize(static_cast<std::size_t>(channel) + 1, 0);
        // The first channel to see a new type rewinds all of them. Later channels find the type
        // already stored and leave the positions alone, so the channels stay in step.
        if (type != playback->lastPlayedType)
        {
            std::fill(playback->positions.begin(), playback->positions.end(), 0);
            playback->lastPlayedType = type;
        }
        if (type >= 0 && type < LoudnessCalibrationPlayback::signalCount)
            signal = &playback->signals[type];
    }
    // Without a playable signal the output is silence, not the input, and the positions do not
    // move.
    if (signal == nullptr || !signal->ready || signal->length < 1 || signal->samples == nullptr)
    {
        if (dst != nullptr)
            std::fill(dst, dst + frames, D(0));
        return;
    }
    int& position = playback->positions[static_cast<std::size_t>(channel)];
    if (position < 0 || position >= signal->length)
        position = 0;
    for (int i = 0; i < frames; ++i)
    {
        if (dst != nullptr)
            dst[i] = static_cast<D>(g * signal->samples[position]);
        if (++position >= signal->length)
            position = 0;
    }
}

template <typename S, typename D>
void LoudnessContourFIR::process(int channel, const S* src, D* dst, int frames, double divisor)
{
    if (channel < 0 || channel >= static_cast<int>(channels.size()) || frames <= 0 || kernelLength == 0)
        return;
    // Tracking runs before the convolution because it may build a kernel and set pending, which
    // the loop below then fades in during this same call.
    trackParameters(channel, true);
    if (getInputs().playCalibrationSignal)
    {
        // Calibration leaves the convolution and the fade where they are, so a pending kernel is
        // still pending when playback ends.
        playCalibration(channel, dst, frames);
        return;
    }

    Channel& ch = channels[static_cast<std::size_t>(channel)];
    const int capacity = static_cast<int>(fadeOutput0.size());
    const int delay = static_cast<int>(ch.weightDelay.size());
    // Delays the fade weight by the latency, so the fade reaches the output together with the
    // samples it was decided for; returns the weight pushed `delay` samples earlier.
    auto delayed = [&ch, delay](float weight)
    {
        if (delay == 0)
            return weight;
        // The line is circular: this cell holds the weight stored `delay` samples ago and must be
        // read before it is overwritten.
        float& cell = ch.weightDelay[static_cast<std::size_t>(ch.weightDelayPosition)];
        const float out = cell;
        cell = weight;
        if (++ch.weightDelayPosition == delay)
            ch.weightDelayPosition = 0;
        return out;
    };

    int done = 0;
    while (done < frames)
    {
        // A piece cannot exceed the fade buffers: with a capacity of 512, 1200 frames run as 512,
        // 512 and 176.
        const int n = std::min(frames - done, capacity);
        const S* in = src + done;
        D* out = dst != nullptr ? dst + done : nullptr;
        // Both outputs are needed not only while the fade weights are made, but until the last of
        // them has left the delay line.
        if (ch.pending || ch.fadeTail > 0)
        {
            double* out0 = fadeOutput0.data();
            double* out1 = fadeOutput1.data();
            if (ch.twinSlots)
            {
                // Twin slots give the same numbers: the active one's serve as both.
                out0 = out1 = fadeOutput0.data();
                convolution.process(in, divisor, n, ch.slots[static_cast<std::size_t>(ch.activeSlot)], out0);
            }
            else
                convolution.process(in, divisor, n, ch.slots[0], out0, ch.slots[1], out1);
            if (ch.pending)
            {
                const int before = ch.activeSlot;
                const float step = 1.0f / static_cast<float>(n);
                for (int i = 0; i < n; ++i)
                {
                    const float r = LoudnessRampProcessor::valueAt(0.0f, 1.0f, step, i);
                    // The weight is the share of slot 1, so a fade from slot 1 to slot 0 runs from
                    // 1 down. At h = 0.25 the output is 0.75 of slot 0 plus 0.25 of slot 1.
                    const double h = delayed(before == 0 ? r : 1.0f - r);
                    if (out != nullptr)
                        out[i] = static_cast<D>((1.0 - h) * out0[i] + h * out1[i]);
                }
                // Only the old active slot was convolved for twins, so it alone has up-to-date
                // state; the swap below moves that state to the index named here.
                ch.activeSlot = 1 - before;
                // The convolved slot's state becomes the active one's.
                if (ch.twinSlots)
                    std::swap(ch.slots[0], ch.slots[1]);
                ch.pending = false;
                // The end of the ramp is still in the delay line. Until this count reaches 0,
                // buildInto leaves the idle slot alone; with no delay the fade is already
                // complete.
                ch.fadeTail = delay;
            }
            else
            {
                const float settled = ch.activeSlot == 1 ? 1.0f : 0.0f;
                for (int i = 0; i < n; ++i)
                {
                    const double h = delayed(settled);
                    if (out != nullptr)
                        out[i] = static_cast<D>((1.0 - h) * out0[i] + h * out1[i]);
                }
                // With a delay of 1000 and pieces of 512 the count goes 1000, 488, 0.
                ch.fadeTail = std::max(0, ch.fadeTail - n);
            }
            // Tells buildInto that the idle slot has followed the input too, so its state need not
            // be copied from the active slot unless the slots are twins.
            ch.faded = true;
        }
        else
        {
            convolution.process(in, divisor, n, ch.slots[static_cast<std::size_t>(ch.activeSlot)], out);
            ch.faded = false;
            const float settled = ch.activeSlot == 1 ? 1.0f : 0.0f;
            // The line is fed outside fades as well; otherwise the next fade would first read
            // weights left from an earlier one.
            for (int i = 0; i < n && delay > 0; ++i)
                delayed(settled);
        }
        done += n;
    }
}

void LoudnessContourFIR::processChannel(int channel, const double* src, double* dst, int frames,
                                        double divisor)
{
    process(channel, src, dst, frames, divisor);
}

void LoudnessContourFIR::processChannel(int channel, const double* src, float* dst, int frames,
                                        double divisor)
{
    process(channel, src, dst, frames, divisor);
}

void LoudnessContourFIR::processChannel(int channel, const float* src, double* dst, int frames,
                                        double divisor)
{
    process(channel, src, dst, frames, divisor);
}

void LoudnessContourFIR::processChannel(int channel, const float* src, float* dst, int frames, double divisor)
{
    process(channel, src, dst, frames, divisor);
}
} // namespace ryx
