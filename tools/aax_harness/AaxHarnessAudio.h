#pragma once

// Audio in and out of the harness: audio files read into planar stereo, float WAV files
// written, and the generated test signals.

#include "AaxHarnessInstance.h"

#include <string>

namespace ryx::aaxharness
{
/** Reads any format JUCE knows (WAV, AIFF, FLAC, Ogg) as stereo: a mono file on both channels,
    channels beyond two dropped. False with `error` set when the file cannot be read. */
bool readAudioFile(const std::string& path, Planar& stereo, double& sampleRate, std::string& error);

/** Writes 32-bit float WAV, replacing the file. False with `error` set on failure. */
bool writeWavFile(const std::string& path, const Planar& channels, double sampleRate, std::string& error);

/** A generated stereo signal: "sine" or "sine:<Hz>" (1 kHz by default), "noise" (white,
    fixed seed) or "impulse" (one sample at the start), at `levelDb` dBFS peak. False with
    `error` set for an unknown kind. */
bool generateSignal(const std::string& kind, double sampleRate, double seconds, float levelDb, Planar& stereo,
                    std::string& error);
} // namespace ryx::aaxharness
