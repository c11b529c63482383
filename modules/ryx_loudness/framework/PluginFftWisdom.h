#pragma once

// FFTW plan knowledge ("wisdom") measured at build time. The build runs a small generator that
// measures the fastest plans for the transform sizes the products use on the build machine and
// compiles the result into the library as text. Every real FFT then plans with FFTW_ESTIMATE
// over that text: planning stays quick, takes the measured algorithms where the text holds the
// size (about twice as fast as estimated plans at 2^15 to 2^17 points), and falls back to the
// estimate for any other size or where the running machine lacks a measured code path. A given
// build thus always makes the same plans on one machine, so its results round alike run to run.

#include <string>

namespace ryx
{
class PluginFftWisdom
{
public:
    /** The compiled-in text of each precision (empty when none was measured). Defined by the
        generated source of the build; the generator itself starts from empty texts. */
    static const char* builtInDouble() noexcept;
    static const char* builtInFloat() noexcept;

    /** Loads the compiled-in texts into FFTW's planners on the first call and returns false
        when a text was present but FFTW refused it (planning then estimates as without it);
        later calls load nothing and return the first call's answer. The caller holds the FFT
        planner lock. */
    static bool loadBuiltInOnce() noexcept;

    /** The planner flags every plan uses besides FFTW_PRESERVE_INPUT: FFTW_ESTIMATE, or
        FFTW_MEASURE while measuring is switched on (the generator only). */
    static unsigned planningFlags() noexcept;
    static void setMeasuring(bool on) noexcept;

    /** Everything FFTW's planners know now, one text per precision (the generator's output). */
    static std::string exportDouble();
    static std::string exportFloat();
};
} // namespace ryx
