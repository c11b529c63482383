#pragma once

// Target magnitude curves of the contour kernels, in dB, as functions of frequency.
//
// Equal-loudness contours (ISO 226:2003, ISO 226:2023, Fletcher-Munson 1933) are given as the
// "relative contour": the sound pressure level of the contour at frequency f minus its level at
// 1 kHz (positive where the ear is less sensitive). Weighting curves (K, ECMA-418-2, ITU-R 468,
// IEC 61672 A and C) are given as attenuations relative to 1 kHz (negative where they cut).
//
// Design choices where the standards say nothing (see KernelCurves.cpp for the details):
//  - between the tabulated frequencies the contours are interpolated by a monotone cubic
//    (Fritsch-Carlson) in log frequency;
//  - below the lowest tabulated frequency (20 Hz for ISO 226, 25 Hz for the 1933 trace) and above
//    the highest (12.5 kHz, 16 kHz) the relative contour holds its value at the end point;
//  - ISO 226 Formula (1) is evaluated above its specified range (90 phon below 4 kHz, 80 phon
//    above) as it stands: the formula continues smoothly and flattens with level;
//  - Fletcher-Munson: 20, 40, 60 and 80 phon are the digitised traces, 30, 50 and 70 phon lie
//    linearly between them (in dB at each frequency), 100 phon is the trace marked suspect and
//    90 phon lies between 80 and 100; 110 and 120 phon keep the relative contour of 100 phon;
//  - analytic weightings are evaluated by their formulas at every frequency and floored at
//    -100 dB; the ECMA-418-2 cascade exists at 48 kHz only and is held above 20 kHz.

#include <string>
#include <vector>

namespace ryx::kernels
{
/** The kinds of curve the generator designs, numbered like the contour types of the filter. */
enum CurveKind : int
{
    curveFlat = 0,
    curveKWeighting = 1,
    curveEcma418 = 2,
    curveIso2003 = 3,
    curveIso2023 = 4,
    curveFletcherMunson = 5,
    curveItu468 = 6,
    curveAWeighting = 7,
    curveCWeighting = 8
};

constexpr double kFloorDb = -100.0;

/** Reads the tables from `dataDir` (the CSV files shipped beside the generator).
    Throws std::runtime_error with the file name when a file is missing or malformed. */
class KernelCurves
{
public:
    explicit KernelCurves(const std::string& dataDir);

    /** Relative equal-loudness contour in dB at `phon` (20 to 120) and frequency f (Hz > 0) for
        kind 3, 4 or 5; 0 at 1 kHz by construction. */
    double relativeContourDb(int kind, double phon, double f) const;

    /** Weighting attenuation in dB at f for kinds 1, 2, 6, 7, 8 (0 for kind 0), relative to
        1 kHz, at the table rate `sampleRate` (K-weighting is designed at that rate). */
    double weightingDb(int kind, double f, double sampleRate) const;

private:
    struct Iso226Table
    {
        std::vector<double> f, alpha, lu, tf;
    };
    struct Pchip
    {
        std::vector<double> x, y, m; // x = log10 f
        void build();
        double operator()(double xq) const;
    };

    double isoSplDb(int kind, double phon, std::size_t row) const;
    double fletcherMunsonSplDb(double phon, std::size_t row) const;
    Pchip contourCurve(int kind, double phon) const;

    Iso226Table iso2003, iso2023;
    std::vector<double> fmFrequencies;
    std::vector<std::vector<double>> fmTraces; // [trace 0..5 = 0..100 phon][row]
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };
    std::vector<Biquad> ecma;

    // Relative contours for each kind 3..5 and each level 20..120 in 10-phon steps.
    std::vector<Pchip> contours[3];
};

/** dB-domain soft-knee limit of a compensating boost: a cut of `cutDb` (>= 0) becomes a boost of
    at most about 7 dB plus a tenth of the rest (soft knee 4 dB wide). */
double limitCompensatingBoost(double cutDb);
} // namespace ryx::kernels
