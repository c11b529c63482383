// The capture run's object, its options and the script interpreter.

#include <ryx_loudness/standalone/LoudnessCapture.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <RyxProduct.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <set>

namespace ryx
{
namespace capture_script
{
// Positive infinity as an entry's value means "inf" was written and no value is to be set.
// Negative infinity as its start value means the start has not been captured yet.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A text shorter than the prefix compares unequal, so no length check is needed.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

/** The leading decimal number of a text; 0 when it has none. A number that is not finite or
    lies beyond the float range also reads 0, and clears `usable`. */
float leadingNumber(const std::string& text, bool& usable)
{
    // strtod ignores what follows the number, so "12dB" reads 12. It also accepts "nan" and "inf"
    // and returns infinity on overflow, which the next test rejects along with doubles that a
    // float cannot hold.
    const double number = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(number) || std::abs(number) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        usable = false;
        return 0.0f;
    }
    return static_cast<float>(number);
}

/** Seconds: "h:m:s" with exactly three parts, else the leading decimal number (0 without). A
    part or a sum that is no finite float reads 0 and clears `usable`. */
float readTime(const std::string& text, bool& usable)
{
    std::vector<std::string> parts(1);
    for (const char c : text)
    {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // "1:02:03" is 3600 + 120 + 3 = 3723 seconds. "2:30" has only two parts and reads as its
    // leading number, 2 seconds, not 150.
    if (parts.size() != 3)
        return leadingNumber(text, usable);
    // leadingNumber only ever clears the flag, so one flag can collect the result of all three
    // parts.
    bool partsUsable = true;
    const float seconds = leadingNumber(parts[0], partsUsable) * 3600.0f +
                          leadingNumber(parts[1], partsUsable) * 60.0f + leadingNumber(parts[2], partsUsable);
    // The sum needs its own test, because a part that fits a float can still overflow once
    // multiplied by 3600.
    if (!partsUsable || !std::isfinite(seconds))
    {
        usable = false;
        return 0.0f;
    }
    return seconds;
}

/** Whether an entry's value is used as an int: int and bool parameters (rounded) and the verbs
    "loop" and "startPlayback" (truncated). */
bool takesWholeNumber(int kind, int index) noexcept
{
    return kind == LoudnessCapture::IntParameter || kind == LoudnessCapture::BoolParameter ||
           (kind == LoudnessCapture::Verb &&
            (index == LoudnessCapture::verbLoop || index == LoudnessCapture::verbStartPlayback));
}

/** Whether a float converts to an int (by rounding or truncation) without overflow. */
bool fitsInt(float value) noexcept
{
    // The upper limit is exclusive because 2147483647 has no exact float; the nearest one is
    // 2147483648, already too large. NaN fails both comparisons. Floats of this size are whole
    // numbers, so rounding cannot push an accepted one over the limit.
    return value >= -2147483648.0f && value < 2147483648.0f;
}

/** Tokens of an argument split at '=' and ',' outside single quotes (quotes kept). */
std::vector<std::string> splitTokens(const std::string& argument)
{
    // Starts with one empty token, so the result is never empty. "--textBubble='Hi, all',2,5"
    // gives "--textBubble", "'Hi, all'", "2" and "5"; after an unclosed quote the rest stays in
    // one token.
    std::vector<std::string> tokens(1);
    bool quoted = false;
    for (const char c : argument)
    {
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && (c == '=' || c == ','))
        {
            tokens.emplace_back();
            continue;
        }
        tokens.back() += c;
    }
    return tokens;
}

// Strips one enclosing pair only; quotes inside the text stay. The length test keeps a single
// quote character from counting as both ends.
std::string withoutQuotes(const std::string& text)
{
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return text.substr(1, text.size() - 2);
    return text;
}

/** Smoothstep of the progress through an entry's ramp; 1 without a ramp. */
float rampProgress(const LoudnessCapture::ScriptEntry& entry, float time)
{
    // Without a ramp the target counts as reached, which also avoids dividing by zero. The
    // quotient below is linear and not clamped: for a ramp from 10 to 14, time 11 gives 0.25 and
    // time 16 gives 1.5. applyScript handles values outside 0..1 and applies the curve.
    if (!(entry.endTime > entry.startTime))
        return 1.0f;
    return (time - entry.startTime) / (entry.endTime - entry.startTime);
}
} // namespace capture_script

const char* LoudnessCapture::getVerbName(int verb) noexcept
{
    // Position is the verb's number, so the order must follow the verb constants. Both the name
    // and the "--special:" number are matched against it.
    static const char* const names[numVerbs] = {"loop",       "zoom",          "load",      "optimize",
                                                "export",     "startPlayback", "terminate", "textBubble",
                                                "sampleRate", "autoPanZoom",   "reference"};
    return verb >= 0 && verb < numVerbs ? names[verb] : "";
}

// Turns the command line into script entries, paths and frame options. The window base is created
// off the desktop (its last argument is false) and is added at the end only if frames are wanted.
LoudnessCapture::LoudnessCapture(const PluginCommandLine& commandLine)
    : LoudnessAudioProcessor("Vandrel")
    , juce::DocumentWindow(
          RyxProduct::pluginName,
          juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::closeButton, false)
    , arguments(commandLine)
{
    formatManager.registerBasicFormats();
    auto& engine = getEngine();
    engine.setSampleRate(sampleRate);
    engine.setPlaybackState(LoudnessPlaybackState::PLAYBACK_PLAYING_FILE);

    // Holds the ignored arguments already reported, so a repeated one is named once.
    std::set<std::string> noted;
    std::vector<std::string> problems;
    for (const auto& argumentText : arguments.getArguments())
    {
        const auto argument = argumentText.toStdString();
        bool scripted = false;
        if (capture_script::startsWith(argument, "--"))
        {
            // Three separate results instead of one || chain, which would stop at the first match
            // and skip the remaining kinds.
            const bool floatEntry =
                parseParameters(argument, FloatParameter, kPluginParamFloatCount,
                                &LoudnessAudioProcessor::hasFloatParameter, &PluginParams::getFloatParamId);
            const bool intEntry =
                parseParameters(argument, IntParameter, kPluginParamIntCount,
                                &LoudnessAudioProcessor::hasIntParameter, &PluginParams::getIntParamId);
            const bool boolEntry =
                parseParameters(argument, BoolParameter, kPluginParamBoolCount,
                                &LoudnessAudioProcessor::hasBoolParameter, &PluginParams::getBoolParamId);
            scripted = floatEntry || intEntry || boolEntry;
            for (int verb = 0; verb < numVerbs; ++verb)
            {
                // The "=" belongs to the comparison; without it "--special:1" would also match
                // "--special:10=...".
                if (capture_script::startsWith(argument, std::string("--") + getVerbName(verb) + "=") ||
                    capture_script::startsWith(argument, "--special:" + std::to_string(verb) + "="))
                {
                    parseScriptEntry(argument, script, Verb, verb, &problems);
                    scripted = true;
                }
            }
        }
        for (const auto& problem : problems)
            note(problem);
        problems.clear();
        // Whatever the run does not use is named once and otherwise left alone.
        if (!scripted && noted.insert(argument).second)
            if (const auto why = describeIgnoredArgument(argument); !why.empty())
                note("Capture run: ignoring " + why);
    }

    // Stored as given; runVerb resolves the input, reference and export paths when their verb
    // runs.
    inputPath = arguments.getValue("--inputPath").toStdString();
    referencePath = arguments.getValue("--referencePath").toStdString();
    outputPath = arguments.getValue("--outputPath").toStdString();
    exportPath = arguments.getValue("--exportPath").toStdString();
    measurementsPath = arguments.getValue("--measurementsPath").toStdString();

    auto& frames = getCaptureFrames();
    frames.setBackgroundDirectory(arguments.getValue("--backgroundDir"));
    frames.backgroundFrameCount.store(arguments.getValue("--backgroundFrameCount").getIntValue());
    frames.framesWanted.store(!arguments.hasOption("--novideo"));
    frames.writeVideo.store(!arguments.hasOption("--novideo-write"));
    frames.screenshotRequested.store(arguments.hasOption("--screenshot"));
    // Format 0 is the default. Naming another format switches it off, and "--normal" brings it
    // back: "--720p" alone enables format 1, "--720p --normal" enables 0 and 1.
    frames.formatEnabled[0].store(true);
    for (int format = 1; format < LoudnessCaptureFrames::kNumFormats; ++format)
        frames.formatEnabled[static_cast<std::size_t>(format)].store(false);
    const char* const formatOptions[] = {"--720p", "--rda-landscape", "--rda-square", "--rda-vertical"};
    for (int format = 1; format < LoudnessCaptureFrames::kNumFormats; ++format)
    {
        // The option list has no entry for format 0, hence the shift by one.
        if (!arguments.hasOption(formatOptions[format - 1]))
            continue;
        frames.formatEnabled[0].store(false);
        frames.formatEnabled[static_cast<std::size_t>(format)].store(true);
    }
    // Has to follow the loop, which clears format 0 for each format option it finds.
    if (arguments.hasOption("--normal"))
        frames.formatEnabled[0].store(true);

    if (frames.framesWanted.load())
        addToDesktop();
}

// Shared by the three parameter kinds: `published` tests whether an index is available and `idOf`
// gives its id. Returns whether at least one entry was parsed, which keeps the constructor from
// reporting the argument as ignored.
bool LoudnessCapture::parseParameters(const std::string& argument, int kind, int count,
                                      PublishedTest published, IdOf idOf)
{
    // "--" + the id + "=", compared case-sensitively, for every parameter this build publishes.
    bool parsed = false;
    for (int i = 0; i < count; ++i)
    {
        // Including "=" keeps an id from matching a longer id that begins with it.
        if ((this->*published)(i) && capture_script::startsWith(argument, std::string("--") + idOf(i) + "="))
        {
            std::vector<std::string> problems;
            parseScriptEntry(argument, script, kind, i, &problems);
            for (const auto& problem : problems)
                note(problem);
            parsed = true;
        }
    }
    return parsed;
}

// Called for arguments that produced no script entry. An empty result means a known option, which
// is not reported; otherwise the text gives the most specific reason found, trying parameter ids,
// then verbs, then "unknown".
std::string LoudnessCapture::describeIgnoredArgument(const std::string& argument) const
{
    // The options of the standalone programs, of the built-in self tests and of the capture run.
    static const char* const options[] = {"--capture",
                                          "--captureName",
                                          "--inputPath",
                                          "--referencePath",
                                          "--outputPath",
                                          "--exportPath",
                                          "--measurementsPath",
                                          "--backgroundDir",
                                          "--backgroundFrameCount",
                                          "--novideo",
                                          "--novideo-write",
                                          "--screenshot",
                                          "--720p",
                                          "--rda-landscape",
                                          "--rda-square",
                                          "--rda-vertical",
                                          "--normal",
                                          "--nolimiting",
                                          "--help",
                                          "--resetParams",
                                          "--loadPreset",
                                          "--savePreset",
                                          "--dump-param-traits",
                                          "--dump-param-traits-path",
                                          "--unit-tests",
                                          "--null-unit-tests",
                                          "--test-substr",
                                          "--test-thread-count",
                                          "--test-auto-close",
                                          "--test-junit-path",
                                          "--test"};
    // Matches the whole option or the option followed by "=", so "--test" does not also cover
    // "--testing".
    for (const char* option : options)
        if (argument == option || capture_script::startsWith(argument, std::string(option) + "="))
            return {};

    // Without "=" find returns npos and the name is the whole argument, which makes hasValue
    // false.
    const auto name = argument.substr(0, argument.find('='));
    const bool hasValue = name.size() < argument.size();
    const auto isId = [&](int count, IdOf idOf)
    {
        for (int i = 0; i < count; ++i)
            if (name == std::string("--") + idOf(i))
                return true;
        return false;
    };
    // An id with a value gets here only when it is not published, since parseParameters would have
    // taken it otherwise. Without a value, publication is not checked.
    if (isId(kPluginParamFloatCount, &PluginParams::getFloatParamId) ||
        isId(kPluginParamIntCount, &PluginParams::getIntParamId) ||
        isId(kPluginParamBoolCount, &PluginParams::getBoolParamId))
        return hasValue ? argument + " (this program does not publish that parameter)"
                        : argument + " (a script entry needs '=' and a value)";
    // A verb with "=" was already parsed by the constructor, so only the missing value is left to
    // report.
    for (int verb = 0; verb < numVerbs; ++verb)
        if (name == std::string("--") + getVerbName(verb) || name == "--special:" + std::to_string(verb))
            return argument + " (a script entry needs '=' and a value)";
    return "an unknown argument: " + argument;
}

void LoudnessCapture::note(const std::string& line)
{
    notes.push_back(line);
    // Flushed at once so the line is not lost if the run ends abruptly.
    std::cerr << line << "\n" << std::flush;
}

LoudnessCapture::~LoudnessCapture()
{
    if (measurementsFile != nullptr)
        std::fclose(measurementsFile);
    measurementsFile = nullptr;
    // Done in the destructor's body, while the members and the processor base still exist; both
    // are gone before the object's destruction is complete.
    if (captureEditor != nullptr)
        clearContentComponent();
    captureEditor = nullptr;
}

// Reads "--name=value,start,end" and appends one entry, or none when there is no value token. A
// null `problems` drops the messages but changes nothing in how the entry is read.
void LoudnessCapture::parseScriptEntry(const std::string& argument, std::vector<ScriptEntry>& entries,
                                       int kind, int index, std::vector<std::string>* problems)
{
    const auto tokens = capture_script::splitTokens(argument);
    // "--name=" still has two tokens; its empty value reads 0.
    if (tokens.size() < 2)
        return;
    // A number the entry cannot take reads 0, as a value that is no number does; the problem
    // is named so that the run does not silently do something else.
    const auto refuse = [&](const char* what, const std::string& token, const char* reason)
    {
        if (problems != nullptr)
            problems->push_back("Capture run: " + argument + ": the " + what + " \"" + token + "\" is " +
                                reason + "; it reads 0");
    };
    ScriptEntry entry;
    entry.kind = kind;
    entry.index = index;
    // Tested before "inf" so that a bubble with the text inf is shown as text.
    if (kind == Verb && index == verbTextBubble)
    {
        entry.text = capture_script::withoutQuotes(tokens[1]);
        entry.value = 0.0f;
    }
    else if (tokens[1] == "inf")
    {
        // Needs its own case because leadingNumber refuses infinity.
        entry.value = capture_script::kInf;
    }
    else
    {
        bool usable = true;
        entry.value = capture_script::leadingNumber(tokens[1], usable);
        if (!usable)
            refuse("value", tokens[1], "no finite number in the float range");
        else if (capture_script::takesWholeNumber(kind, index) && !capture_script::fitsInt(entry.value))
        {
            refuse("value", tokens[1], "outside the range of a whole number (int)");
            // leadingNumber has already returned 0 for an unusable number, but here the value is
            // finite and has to be cleared, or the later conversion to int would overflow.
            entry.value = 0.0f;
        }
    }
    bool startUsable = true;
    bool endUsable = true;
    entry.startTime = tokens.size() > 2 ? capture_script::readTime(tokens[2], startUsable) : 0.0f;
    // Without an end time the entry has no ramp and takes its value as soon as it is due. Without
    // a start time it is due from 0.
    entry.endTime = tokens.size() > 3 ? capture_script::readTime(tokens[3], endUsable) : entry.startTime;
    if (!startUsable)
        refuse("start time", tokens[2], "no finite number of seconds");
    if (!endUsable)
        refuse("end time", tokens[3], "no finite number of seconds");
    // The real start is captured when the entry first becomes due, so a ramp begins at the value
    // the parameter has by then, not the one at parsing.
    entry.startValue = -capture_script::kInf;
    entries.push_back(std::move(entry));
}

float LoudnessCapture::parseTime(const std::string& text)
{
    bool usable = true;
    // Unusable text gives 0 here with no report, as the flag is dropped.
    return capture_script::readTime(text, usable);
}

// Snapshot of the engine's parameters, from which applyScript takes the start values of ramps.
void LoudnessCapture::refreshValues()
{
    const auto& engine = getEngine();
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        floatValues[i] = engine.getFloat(i);
    for (int i = 0; i < kPluginParamIntCount; ++i)
        intValues[i] = engine.getInt(i);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        boolValues[i] = engine.getBool(i);
}

// Applies the due entries in script order, so the later of two entries for one parameter wins.
// With `live` false parameters are still set, but verbs are not run and no page is shown. Returns
// false only when a terminate verb is reached.
bool LoudnessCapture::applyScript(float time, bool live)
{
    auto& engine = getEngine();
    for (auto& entry : script)
    {
        if (entry.startTime > time || entry.kind == VerbDone)
            continue;
        if (entry.kind == Verb)
        {
            if (!live || (std::isinf(entry.value) && entry.value > 0.0f))
                continue;
            if (std::isinf(entry.startValue) && entry.startValue < 0.0f)
                entry.startValue = 0.0f;
            if (entry.index == verbTextBubble)
            {
                // The bubble stays an active verb and is set again at each live step. For 'Hi',2,5
                // the text shows from 2 until just before 5, and the first step from 5 on replaces
                // it with an empty text. Without a ramp progress is 1, so the text is empty from
                // the start.
                setStatusText(capture_script::rampProgress(entry, time) < 1.0f ? entry.text : std::string());
                continue;
            }
            // Marked before it runs so that it runs once, even if its end time keeps it in the
            // script for further steps.
            entry.kind = VerbDone;
            // Leaves at once: later entries are not applied, and neither the snapshot nor the
            // script is updated.
            if (entry.index == verbTerminate)
                return false;
            runVerb(entry);
            continue;
        }

        if (std::isinf(entry.value) && entry.value > 0.0f)
        {
            // Shows the parameter's page (live steps); never changes the value.
            if (live)
                showParameterPage(entry.kind, entry.index);
            continue;
        }
        // Captured once per entry, from the snapshot taken at the end of the last step, so a
        // change made by an earlier entry in this same step does not shift the start. The engine
        // is asked directly while no snapshot exists.
        if (std::isinf(entry.startValue) && entry.startValue < 0.0f)
        {
            if (entry.kind == FloatParameter)
                entry.startValue =
                    floatValues.count(entry.index) ? floatValues[entry.index] : engine.getFloat(entry.index);
            else if (entry.kind == IntParameter)
                entry.startValue = static_cast<float>(
                    intValues.count(entry.index) ? intValues[entry.index] : engine.getInt(entry.index));
            else
                entry.startValue = boolValues.count(entry.index)
                                       ? (boolValues[entry.index] ? 1.0f : 0.0f)
                                       : (engine.getBool(entry.index) ? 1.0f : 0.0f);
        }
        // Eases with p x p x (3 - 2p). From 0 to 10 over seconds 10 to 14, time 11 gives p = 0.25,
        // a factor of 0.0625 x 2.5 = 0.15625 and the value 1.5625. From p = 1 on the target is
        // used directly, free of rounding error.
        const float p = capture_script::rampProgress(entry, time);
        float v = entry.value;
        if (p <= 0.0f)
            v = entry.startValue;
        else if (p < 1.0f)
            v = entry.startValue + (entry.value - entry.startValue) * (p * p * (3.0f - 2.0f * p));
        // Ints take the nearest whole number, halves away from zero. A bool is on from 0.5
        // upwards, so a ramp from off to on switches halfway.
        if (entry.kind == FloatParameter)
            engine.setFloat(entry.index, v, false);
        else if (entry.kind == IntParameter)
            engine.setInt(entry.index, static_cast<int>(std::lround(v)), false);
        else
            engine.setBool(entry.index, std::lround(v) != 0, false);
    }

    refreshValues();
    // Removal follows the loop and needs a time beyond the end, so a step that jumps over the end
    // still sets the final value: with an end at 14 and steps at 13.9 and 14.1, the second applies
    // the target and then drops the entry.
    script.erase(std::remove_if(script.begin(), script.end(),
                                [time](const ScriptEntry& entry) { return entry.endTime < time; }),
                 script.end());
    return true;
}

// Carries out one verb for applyScript, which has already filtered out "inf" values and handled
// text bubbles and terminate; those two never reach the switch.
void LoudnessCapture::runVerb(const ScriptEntry& entry)
{
    auto& engine = getEngine();
    switch (entry.index)
    {
        case verbLoop:
            // Truncates, so 1.9 gives 1. Parsing has limited the value to the int range, which
            // keeps the cast defined.
            loopCount = static_cast<int>(entry.value);
            break;
        case verbLoad:
            loadAudioFiles({PluginCommandLine::resolvePath(inputPath).getFullPathName()});
            // New audio makes earlier measurements stale, so they count as unwritten again.
            measurementsWritten = false;
            break;
        case verbOptimize:
            if (getAudioFile().optimize(getPlayback()))
                measurementsWritten = false;
            break;
        case verbExport:
        {
            // With "--exportPath" no dialog opens; without it the user picks the target in the
            // save chooser (one listed file) or the batch export dialog (any other number).
            const auto target = exportPath.empty()
                                    ? juce::String()
                                    : PluginCommandLine::resolvePath(exportPath).getFullPathName();
            // A null target requests the dialog. The raw pointer belongs to `target`, which
            // outlives the call. Measurements are written only after a successful export, and the
            // flag takes that write's own result.
            if (getAudioFile().exportFile(getPlayback(), target.isEmpty() ? nullptr : target.toRawUTF8(),
                                          true))
                measurementsWritten = writeMeasurements();
            break;
        }
        case verbStartPlayback:
            getAudioFile().startPlayback(getPlayback(), static_cast<int>(entry.value));
            break;
        case verbSampleRate:
            // The member and the engine are changed together so that they keep the same rate.
            sampleRate = entry.value;
            engine.setSampleRate(entry.value);
            break;
        case verbAutoPanZoom:
            if (captureEditor != nullptr)
                captureEditor->setCaptureAutoPanZoom(entry.value > 0.5f);
            break;
        case verbReference:
            // Without "--referencePath" the verb has no effect. A failed load is noted and the run
            // goes on.
            if (!referencePath.empty())
            {
                if (const auto result = getAudioFile().loadReference(
                        getPlayback(), PluginCommandLine::resolvePath(referencePath).getFullPathName());
                    result.failed())
                    note("Capture run: the reference was not taken: " +
                         result.getErrorMessage().toStdString());
                measurementsWritten = false;
            }
            break;
        case verbZoom:
            // Values above 0.5 switch the mode on; without an editor or its standard GUI the verb
            // does nothing.
            if (captureEditor != nullptr && captureEditor->guiStandard != nullptr)
                captureEditor->guiStandard->setVisualizationOnly(entry.value > 0.5f);
            break;
        default:
            break;
    }
}

void LoudnessCapture::setStatusText(const std::string& text)
{
    // Without an editor the text is dropped, not kept for later.
    if (captureEditor != nullptr)
        captureEditor->setRendererStatusText(text);
}
} // namespace ryx
