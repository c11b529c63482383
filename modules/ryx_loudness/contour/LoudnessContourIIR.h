#pragma once

// IIR weighting filters of the loudness meter: K-weighting (ITU-R BS.1770), the ECMA-418-2 outer
// and middle ear response, ITU-R BS.468, and the A and C weightings of IEC 61672-1. All state and
// coefficients are double precision; processing allocates nothing.

#include <ryx_loudness/contour/LoudnessContour.h>

#include <array>
#include <memory>
#include <vector>

namespace ryx
{
/**
    Implements the eight processing overloads of the contour interface by forwarding them to the
    sample-type templates `runInterleaved<S, D>` and `runChannel<S, D>` of Derived.
*/
template <class Derived> class LoudnessContourProcessing : public LoudnessContour
{
public:
    void processInterleaved(const double* src, double* dst, int frames, double divisor) override
    {
        self().runInterleaved(src, dst, frames, divisor);
    }
    void processInterleaved(const double* src, float* dst, int frames, double divisor) override
    {
        self().runInterleaved(src, dst, frames, divisor);
    }
    void processInterleaved(const float* src, double* dst, int frames, double divisor) override
    {
        self().runInterleaved(src, dst, frames, divisor);
    }
    void processInterleaved(const float* src, float* dst, int frames, double divisor) override
    {
        self().runInterleaved(src, dst, frames, divisor);
    }
    void processChannel(int channel, const double* src, double* dst, int frames, double divisor) override
    {
        self().runChannel(channel, src, dst, frames, divisor);
    }
    void processChannel(int channel, const double* src, float* dst, int frames, double divisor) override
    {
        self().runChannel(channel, src, dst, frames, divisor);
    }
    void processChannel(int channel, const float* src, double* dst, int frames, double divisor) override
    {
        self().runChannel(channel, src, dst, frames, divisor);
    }
    void processChannel(int channel, const float* src, float* dst, int frames, double divisor) override
    {
        self().runChannel(channel, src, dst, frames, divisor);
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

/**
    Base of the cascade designs: each channel runs its own copy of a cascade of second-order
    sections in direct form II. Never instantiated itself; `create` makes the concrete designs.
*/
class LoudnessContourIIR : public LoudnessContourProcessing<LoudnessContourIIR>
{
public:
    /** One second-order section (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2) and its state.
        Designs store a0 = 1; processing does not divide by a0, only the magnitude reads it. */
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        double a0 = 1.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;
    };

    /** New weighting filter for contour type 1, 2, 6, 7 or 8 (owned by the caller); null otherwise. */
    static std::unique_ptr<LoudnessContour> create(int contourType);

    /** Snaps a rate to the nearest of 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 Hz
        (the lower one on a tie), writes it back and returns its index 0 to 7. */
    static int snapToStandardRate(double& sampleRate);

    /** |H(e^jw)| of one section at w radians per sample; 0 where the denominator vanishes. */
    static double sectionMagnitude(const Section& section, double omega);

    /** The cascade of one channel (empty before `design`). */
    const std::vector<Section>& getSections(int channel) const { return channelSections[(size_t)channel]; }
    int getNumSectionLists() const { return (int)channelSections.size(); }

    void release() override;

protected:
    LoudnessContourIIR() = default;

    /** Gives every channel its own zero-state copy of `sections`. */
    void installSections(const std::vector<Section>& sections);

    /** Writes the product of the section magnitudes into every channel's response buffer. */
    void writeCascadeResponse(const std::vector<Section>& sections);

    std::vector<std::vector<Section>> channelSections;

private:
    friend class LoudnessContourProcessing<LoudnessContourIIR>;
    template <typename S, typename D> void runInterleaved(const S* src, D* dst, int frames, double divisor);
    template <typename S, typename D>
    void runChannel(int channel, const S* src, D* dst, int frames, double divisor);
};

/** The designs, one per contour type. */
template <int ContourType> class LoudnessContourIIRImpl;

/** K-weighting: the BS.1770 pre-filter shelf and RLB high-pass as one fourth-order section. */
template <>
class LoudnessContourIIRImpl<1> final : public LoudnessContourProcessing<LoudnessContourIIRImpl<1>>
{
public:
    /** The two BS.1770 stages for a rate: shelf (pb0..pb2, pa1, pa2) and high-pass (ra1, ra2). */
    struct Stages
    {
        double pb0, pb1, pb2, pa1, pa2;
        double ra1, ra2;
    };
    static Stages designStages(double sampleRate);

    /** Numerator b0..b4 and denominator a0..a4 of the fourth-order section (a0 = 1). */
    const std::array<double, 5>& getNumerator() const { return b; }
    const std::array<double, 5>& getDenominator() const { return a; }

    /** |H| of the fourth-order section at w radians per sample. */
    double magnitude(double omega) const;

    void design() override;
    void updateResponse() override;
    void release() override;

    /** Runs side by side with another K-weighting filter of one channel and the same rate. */
    bool processMonoPair(LoudnessContour& other, const float* src, double* dst, const float* otherSrc,
                         double* otherDst, int frames, double divisor) override;

private:
    friend class LoudnessContourProcessing<LoudnessContourIIRImpl<1>>;
    template <typename S, typename D> void runInterleaved(const S* src, D* dst, int frames, double divisor);
    template <typename S, typename D>
    void runChannel(int channel, const S* src, D* dst, int frames, double divisor);

    std::array<double, 5> b{0.0, 0.0, 0.0, 0.0, 0.0};
    std::array<double, 5> a{1.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<std::array<double, 5>> states;
};

/** ECMA-418-2 ear filter: a fixed 22-section cascade per standard rate. */
template <> class LoudnessContourIIRImpl<2> : public LoudnessContourIIR
{
public:
    static constexpr int kSectionCount = 22;

    /** The coefficient set of standard-rate index 0 to 7 (`snapToStandardRate`). */
    static const std::array<Section, kSectionCount>& coefficientSet(int rateIndex);

    void design() override;
    void updateResponse() override;
};

/** ITU-R BS.468 weighting from a per-rate analogue pole table, bilinear transform, +12.2 dB at 6.3 kHz. */
template <> class LoudnessContourIIRImpl<6> : public LoudnessContourIIR
{
public:
    const std::vector<Section>& getMasterSections() const { return master; }

    void design() override;
    void updateResponse() override;

private:
    std::vector<Section> master;
};

/** A-weighting of IEC 61672-1, matched-z, 0 dB at 1 kHz. */
template <> class LoudnessContourIIRImpl<7> : public LoudnessContourIIR
{
public:
    void design() override;
    void updateResponse() override;

private:
    Section s1, s2, s3;
};

/** C-weighting of IEC 61672-1, matched-z, 0 dB at 1 kHz. */
template <> class LoudnessContourIIRImpl<8> : public LoudnessContourIIR
{
public:
    void design() override;
    void updateResponse() override;

private:
    Section s1, s2;
};

} // namespace ryx
