// The self tests' file processing: a test asset laid into the input, pushed through the engine
// block by block or as one whole file, and the input and the output metered by fresh meters.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <cmath>
#include <limits>

namespace ryx
{
namespace test_file
{

/** The next multiple of `block` at or above `length` (0 stays 0). */
std::int64_t roundUp(std::int64_t length, std::int64_t block)
{
    // The added block - 1 makes the integer division round up: 1000 with blocks of 512 gives 1511
    // / 512 = 2, so 1024, while 1024 stays 1024. A block of 0 or less returns the length unchanged
    // instead of dividing by it.
    return block > 0 ? (length + block - 1) / block * block : length;
}

/** 10^(0.05 x dB), 0 for minus infinity. */
float decibelsToGain(float db)
{
    return db > kNoLevel ? std::pow(10.0f, 0.05f * db) : 0.0f;
}

/** Slots of a loudness type: one per channel for per-channel types, one for linked types. */
int slotsOf(int type, int channels)
{
    return LoudnessMeasurementTable::isLinked(type) ? 1 : channels;
}

/** The resource name the product embeds a file under ("pink-noise-5s-stereo.wav" ->
    "pink_noise_5s_stereo_wav"). */
std::string resourceNameOf(const juce::String& fileName)
{
    std::string name = fileName.toStdString();
    // Works byte by byte, so a multi-byte UTF-8 character is handled as several bytes. The cast
    // through unsigned char keeps bytes above 127 from turning into negative values where char is
    // signed.
    for (char& c : name)
        if (!juce::CharacterFunctions::isLetterOrDigit(
                static_cast<juce::juce_wchar>(static_cast<unsigned char>(c))))
            c = '_';
    return name;
}
} // namespace test_file

std::unique_ptr<juce::AudioFormatReader> LoudnessTest::createAssetReader(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    // A file on disk, relative to the working directory, wins over the embedded copy. If it exists
    // but no registered format can read it, the result is null and the embedded copy is not tried.
    const juce::File file =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(fileName));
    if (file.existsAsFile())
        return std::unique_ptr<juce::AudioFormatReader>(m_formatManager.createReaderFor(file));

    // The lookup uses the bare file name, so a directory in the path plays no part in it:
    // "assets/a.wav" is looked up as "a_wav".
    const PluginResource embedded =
        PluginResources::find(test_file::resourceNameOf(file.getFileName()).c_str());
    if (!embedded.exists())
        return nullptr;
    // The false makes the stream read the embedded bytes in place instead of copying them, so they
    // must outlive the reader. The reader takes over the stream.
    return std::unique_ptr<juce::AudioFormatReader>(m_formatManager.createReaderFor(
        std::make_unique<juce::MemoryInputStream>(embedded.data, static_cast<size_t>(embedded.size), false)));
}

int LoudnessTest::getProcessingLatency()
{
    // Takes the DSP mutex itself, and a std::mutex cannot be locked twice by one thread, so
    // callers must not hold it. readFile calls this before it takes its own locks.
    const std::lock_guard<std::mutex> lock(getDspMutex());
    return getDspState().outputPrefill + getDspState().contourLatency;
}

LoudnessMeasurementTable& LoudnessTest::getTestMeasurementTable(bool wholeFile) noexcept
{
    return wholeFile ? getAnalysisTable() : getCurrentMeasurementTable();
}

bool LoudnessTest::readFile(ReadFileArgs&& args)
{
    // Dropping the old reader first releases its file before the next one is opened. After a
    // failed open m_reader stays null, which callers can test.
    m_reader.reset();
    m_reader = createAssetReader(args.fileName);
    if (m_reader == nullptr)
        return false;
    const std::int64_t fileLength = m_reader->lengthInSamples;
    const int channels = static_cast<int>(m_reader->numChannels);
    const double rate = m_reader->sampleRate;

    // The lookahead arrives in samples but is set in milliseconds, converted at the file's own
    // rate: 480 samples at 48000 Hz are 480 / 48 = 10 ms. Budget and lookahead get the same value.
    const auto lookaheadMs = static_cast<float>(args.lookaheadSamples / (rate / 1000.0));
    setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_MS, lookaheadMs);
    setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 1);
    setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, lookaheadMs);

    if (args.prepare)
    {
        // The file's own layout is used only if it names as many channels as the file has.
        // Otherwise the canonical set for that count stands in, so the engine's channel set and
        // channel count agree.
        juce::AudioChannelSet layout = m_reader->getChannelLayout();
        setChannelSet(layout.size() == channels ? std::optional<juce::AudioChannelSet>(layout)
                                                : std::optional<juce::AudioChannelSet>(
                                                      juce::AudioChannelSet::canonicalChannelSet(channels)));
        prepareToPlay(rate, getBlocksize(), channels, channels);
        prepare(channels, channels, rate, false);
    }
    if (args.measureAllTypes)
    {
        resetAnalysis();
        setAnalyzing();
    }

    // In a block run the output is delayed by the latency, which is read after the prepare calls
    // above. A whole-file run is compared without any shift.
    const int offset = args.fastAnalyze ? 0 : getProcessingLatency();
    const int blockSize = getBlocksize();
    const std::int64_t loopedLength = fileLength * std::max(args.loopCount, 0);

    // The looped, gain-stepped file, then `offset` samples of silence for the delayed output,
    // padded to whole engine blocks.
    const auto inputLength = test_file::roundUp(loopedLength + offset, blockSize);
    // With 240000 looped samples, an offset of 960 and blocks of 512 the length is 240960 rounded
    // up to 241152, or 471 blocks. Buffer sizes and positions are ints, so the looped length must
    // fit one.
    m_input.setSize(channels, static_cast<int>(inputLength), false, true, false);
    m_input.clear();
    for (int i = 0; i < args.loopCount; ++i)
    {
        const auto start = static_cast<int>(i * fileLength);
        m_reader->read(&m_input, start, static_cast<int>(fileLength), 0, true, true);
        // The gain step adds up from one repeat to the next: with -6 dB the repeats play at 0, -6
        // and -12 dB.
        const float stepDb = static_cast<float>(i) * args.loopGainStepDb;
        m_input.applyGain(start, static_cast<int>(fileLength), test_file::decibelsToGain(stepDb));
    }

    // The extra block is room for meterType, which reads the output `offset` samples later than
    // the input. With 1024 samples, blocks of 512 and an offset of 100, its last read covers 612
    // to 1123, past the end of the input.
    m_output.setSize(channels, static_cast<int>(inputLength) + blockSize, false, true, false);
    m_output.clear();
    for (int c = 0; c < channels; ++c)
        m_output.copyFrom(c, 0, m_input, c, 0, m_input.getNumSamples());

    // The input gain goes onto a copy, so m_input keeps the level of the file. The copy feeds the
    // engine and is also what the input meter reads, so metered input levels include the gain.
    juce::AudioBuffer<float> processed(m_input);
    processed.applyGain(test_file::decibelsToGain(args.inputGainDb));
    const int processedLength = processed.getNumSamples();

    if (args.fastAnalyze)
    {
        // analyzeFile gets its own copy because the result is read back from the same buffer,
        // while `processed` must stay untouched for the input meter.
        juce::AudioBuffer<float> whole(channels, processedLength);
        for (int c = 0; c < channels; ++c)
            whole.copyFrom(c, 0, processed, c, 0, processedLength);
        analyzeFile(whole, [](float) { return true; });
        for (int c = 0; c < channels; ++c)
            m_output.copyFrom(c, 0, whole, c, 0, processedLength);
    }
    else
    {
        juce::AudioBuffer<float> block(channels, blockSize);
        for (int start = 0; start < processedLength; start += blockSize)
        {
            for (int c = 0; c < channels; ++c)
                block.copyFrom(c, 0, processed, c, start, blockSize);
            // The switch is set anew for every block, by its start. With 1000 looped samples and
            // blocks of 512, the blocks at 0 and 512 are processed, although the second runs past
            // the end, and the one at 1024 passes through.
            if (args.passThroughTail)
                setTestPassThrough(start >= loopedLength);
            // The hook runs before process(), so it sees the gained input of the block and not the
            // engine's output. No lock is held here.
            if (args.onBlock)
                args.onBlock(start, block);
            process(channels, channels, block, block, block, start, false);
            for (int c = 0; c < channels; ++c)
                m_output.copyFrom(c, start, block, c, 0, blockSize);
        }
        // Switched off again so that the next run does not start in pass-through.
        setTestPassThrough(false);
    }
    lastRunWholeFile = args.fastAnalyze;

    // Both locks are held while the tables are read, DSP mutex first. Taking them in the opposite
    // order on another thread could deadlock, and nothing called below may lock either of them
    // again.
    const std::lock_guard<std::mutex> dspLock(getDspMutex());
    const std::lock_guard<std::mutex> tableLock(getOptimizationMutex());
    if (args.measureAllTypes && getAnalyzeAll())
        for (const int type : measuredTypes)
            meterType(type, processed, loopedLength, offset, blockSize, args);
    else
        meterType(getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), processed, loopedLength, offset, blockSize,
                  args);
    collectEngineMeasurements(getTestMeasurementTable(args.fastAnalyze));
    return true;
}

void LoudnessTest::meterType(int type, const juce::AudioBuffer<float>& processed,
                             std::int64_t lengthInSamples, int offset, int blockSize,
                             const ReadFileArgs& args)
{
    const bool wholeFile = args.fastAnalyze;
    const LoudnessMeasurementTable& table = getTestMeasurementTable(wholeFile);
    const int channels = processed.getNumChannels();
    const int slots = test_file::slotsOf(type, channels);
    const double rate = m_reader->sampleRate;

    // The fresh meters get the engine's window and adaptive settings, since their values can match
    // the engine's rows only if both measure alike. The windows are restarted after the settings
    // are in place.
    LoudnessMeter inputMeter, outputMeter;
    const auto channelSet = getChannelSet();
    for (LoudnessMeter* meter : {&inputMeter, &outputMeter})
    {
        meter->init(channels, rate, type, 0, channelSet, nullptr);
        meter->setRmsWindowMs(getFloat(PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS));
        meter->setMomentaryWindowMs(getFloat(PLUGIN_PARAM_FLOAT_MOMENTARY_WINDOW_MS));
        meter->setShortTermWindowMs(getFloat(PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS));
        meter->setAdaptiveType(getInt(PLUGIN_PARAM_INT_ADAPTIVE_TYPE));
        meter->setAdaptiveEdges(getAdaptiveEdges());
        meter->setAdaptiveThreshold(getFloat(PLUGIN_PARAM_FLOAT_ADAPTIVE_THRESHOLD));
        if (getAdaptiveStartup())
            meter->restartWindows();
    }

    if (wholeFile)
    {
        const std::int64_t blockCount = table.getRows();
        // A whole-file run must leave one table row per started block of the looped file: 240000
        // samples in blocks of 512 are 468.75 blocks, so 469 rows.
        expect(blockCount == test_file::roundUp(lengthInSamples, blockSize) / blockSize,
               "blockCount == roundUp(lengthInSamples * args.loopCount, blockSize) / blockSize", __FILE__,
               __LINE__, "operator ()");
    }

    // The limiter product holds the engine's own rows against the fresh meters block by block,
    // where input and output line up (no latency); the per-channel integrated type excepted.
    const bool blockChecks = isLimiter && offset == 0 && type != LOUDNESS_WINDOW_INTEGRATED;
    const bool linked = LoudnessMeasurementTable::isLinked(type);
    const auto checkBlock = [&](int row, int slot, int channel)
    {
        // Cell index 0 is the source and 3 the output. A missing cell reads as kNoLevel, so it
        // matches a meter that has no level either.
        const float* cell = table.findValuePtr(row, type, slot);
        float lufsInpInt = cell != nullptr ? cell[0] : kNoLevel;
        const float lufsOutInt = cell != nullptr ? cell[3] : kNoLevel;
        float lufsInpExt = inputMeter.getValue(channel, type, false);
        const float lufsOutExt = outputMeter.getValue(channel, type, false);
        if (args.fastAnalyze)
        {
            // For whole-file runs, input values that are not finite or lie below -70 become
            // kNoLevel on both sides. An engine value of -72 and a meter value of minus infinity
            // then count as equal.
            lufsInpInt = std::isfinite(lufsInpInt) && lufsInpInt >= -70.0f ? lufsInpInt : kNoLevel;
            lufsInpExt = std::isfinite(lufsInpExt) && lufsInpExt >= -70.0f ? lufsInpExt : kNoLevel;
        }
        expect(LoudnessParams::equal(lufsInpInt, lufsInpExt),
               "LoudnessParams::equal(lufsInpInt, lufsInpExt, loudnessType, LOUDNESS_INC, args.fastAnalyze)",
               __FILE__, __LINE__, "operator ()");
        if (args.measureAllTypes)
            return;
        expect(LoudnessParams::equal(lufsOutInt, lufsOutExt), "LoudnessParams::equal(lufsOutInt, lufsOutExt)",
               __FILE__, __LINE__, "operator ()");
        if (args.compareInputToOutput)
            expect(LoudnessParams::equal(lufsInpInt, lufsOutInt),
                   "LoudnessParams::equal(lufsInpInt, lufsOutInt)", __FILE__, __LINE__, "operator ()");
    };

    // Input at s is paired with output at s + offset, which undoes the delay. Stopping `offset`
    // samples early keeps the output read within the buffer's extra block.
    const int end = processed.getNumSamples() - offset;
    for (int s = 0, row = 0; s < end; s += blockSize, ++row)
    {
        for (int c = 0; c < channels; ++c)
        {
            inputMeter.addFrames(c, processed.getReadPointer(c, s), blockSize);
            outputMeter.addFrames(c, m_output.getReadPointer(c, s + offset), blockSize);
            if (blockChecks && !linked)
                checkBlock(row, c, c);
        }
        // A linked value depends on all channels, so it is checked after the loop has fed the last
        // one. A per-channel value can be checked as soon as its own channel is in.
        if (blockChecks && linked)
            checkBlock(row, 0, 0);
    }

    for (int i = 0; i < slots; ++i)
    {
        m_meteredInput[type][i] = inputMeter.getValue(i, type, true);
        m_meteredOutput[type][i] = outputMeter.getValue(i, type, true);
    }
}

bool LoudnessTest::unchanged(float tolerance, float offset)
{
    const std::lock_guard<std::mutex> lock(getDspMutex());
    const int type = getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    const int slots = test_file::slotsOf(type, getInputChannelCount());
    for (int i = 0; i < slots; ++i)
    {
        // With an offset of -2, an input of -18 and an output of -20 give a difference of 0. If
        // both are minus infinity the difference is NaN, which is not above the tolerance, so a
        // slot silent on both sides counts as unchanged. Silence on one side alone fails.
        const float difference = m_meteredOutput[type][i] - m_meteredInput[type][i] - offset;
        if (std::abs(difference) > tolerance)
            return false;
    }
    return true;
}

void LoudnessTest::collectEngineMeasurements(const LoudnessMeasurementTable& table)
{
    // MeasurementType 0 Source, 2 Target, 3 Output.
    const std::pair<int, MeasurementMap*> kinds[] = {
        {0, &m_engineSourceAverages}, {2, &m_engineTargetAverages}, {3, &m_engineOutputAverages}};
    for (const int type : measuredTypes)
    {
        const bool linked = LoudnessMeasurementTable::isLinked(type);
        const int slots = linked ? 1 : table.getChannels();
        // A table without channels leaves the averages of the per-channel types as they were;
        // linked types always have their one slot.
        if (slots <= 0)
            continue;
        for (int slot = 0; slot < slots; ++slot)
            for (const auto& [valueIndex, map] : kinds)
            {
                // Averages the dB values themselves and skips infinite rows, so -20, minus
                // infinity and -22 give -21. The first value replaces the start value instead of
                // being added to it. A slot without a finite row ends at kNoLevel, which
                // runAtmosTest relies on.
                float sum = kNoLevel;
                int count = 0;
                for (int row = 0; row < table.getRows(); ++row)
                {
                    const float* cell = table.findValuePtr(row, type, slot);
                    const float value = cell != nullptr ? cell[valueIndex] : kNoLevel;
                    if (std::isinf(value))
                        continue;
                    sum = count == 0 ? value : sum + value;
                    ++count;
                }
                (*map)[type][slot] = count > 0 ? sum / static_cast<float>(count) : kNoLevel;
            }
    }
}
} // namespace ryx
