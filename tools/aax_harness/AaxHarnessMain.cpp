// ryx_aax_harness: renders audio through one of our AAX bundles, as an AAX host would drive it.
//
//   ryx_aax_harness <bundle> (--input <file> | --generate <signal>) --output <file.wav> [options]
//   ryx_aax_harness <bundle> --describe
//
// Errors go to the standard error stream with exit code 1.

#include "AaxHarnessAudio.h"
#include "AaxHarnessBundle.h"
#include "AaxHarnessHost.h"
#include "AaxHarnessInstance.h"
#include "AaxHarnessSession.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The defaults in brackets are typed by hand and repeat the initialisers of HarnessOptions, so a
// changed default has to be changed in both places.
constexpr const char* kHarnessUsage =
    "usage: ryx_aax_harness <bundle.aaxplugin> (--input <file> | --generate <signal>) --output <file.wav>\n"
    "                       [--sidechain <file>] [--set <id>=<value>]... [--set-normalised <id>=<0..1>]...\n"
    "                       [--block <samples>] [--rate <Hz>] [--seconds <s>] [--level <dBFS>]\n"
    "                       [--bypass] [--keep-latency]\n"
    "       ryx_aax_harness <bundle.aaxplugin> --describe\n"
    "\n"
    "  --input <file>          audio file to render (WAV, AIFF, FLAC, Ogg); mono plays on both channels\n"
    "  --generate <signal>     sine, sine:<Hz>, noise or impulse, of --seconds (10) at --rate (48000)\n"
    "                          and --level dBFS peak (-6)\n"
    "  --sidechain <file>      audio file whose first channel feeds a mono sidechain (off without)\n"
    "  --set <id>=<value>      a parameter by id in its own units (booleans: true/false, on/off, 1/0)\n"
    "  --set-normalised <id>=<v>  a parameter by id, normalised to 0..1\n"
    "  --block <samples>       host block size (512)\n"
    "  --bypass                process with the host's bypass\n"
    "  --keep-latency          write the output as it comes, without lining it up with the input\n"
    "  --describe              print the plug-in's descriptor and quit\n";

// An empty string here means that the option was not given; the parser and runHarness both test
// for that instead of keeping separate flags.
struct HarnessOptions
{
    std::string bundle, input, generate, output, sidechain;
    // The values stay text because their kind and range are known only from the descriptor, once
    // the bundle has been opened.
    std::vector<std::pair<std::string, std::string>> plainValues, normalisedValues;
    int block = 512;
    double rate = 48000.0, seconds = 10.0;
    float level = -6.0f;
    bool bypass = false, keepLatency = false, describe = false;
};

// Returns the exit code, so a caller can report an error and leave with a single return statement.
int harnessFailure(const std::string& message)
{
    std::cerr << "ryx_aax_harness: " << message << std::endl;
    return 1;
}

// Splits at the first equals sign, so "mode=a=b" gives the id "mode" and the value "a=b". An empty
// id is refused here, while an empty value passes and is turned down later by parseNumber.
std::optional<std::pair<std::string, std::string>> splitAssignment(const std::string& text)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return std::nullopt;
    return std::make_pair(text.substr(0, equals), text.substr(equals + 1));
}

bool parseNumber(const std::string& text, double& value)
{
    const juce::String trimmed = juce::String(text).trim();
    // The character test keeps out words and unit suffixes, so "48k", "nan" and "inf" are refused
    // instead of being read in part.
    if (trimmed.isEmpty() || !trimmed.containsOnly("+-.0123456789eE"))
        return false;
    value = trimmed.getDoubleValue();
    // The characters alone do not bound the size: "1e999" passes the test above but overflows to
    // infinity, and is refused here.
    return std::isfinite(value);
}

/** Parses the command line; an empty result means success, otherwise the error. */
std::string parseHarnessOptions(int argc, char** argv, HarnessOptions& options)
{
    // Needs argc to be at least 1; main has already returned when there are no arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // Takes the following argument whatever it looks like, so "--level -20" works although the
        // value starts with a dash. It also advances i, which keeps the loop from reading the
        // value again as an option.
        const auto next = [&](std::string& to) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            to = args[++i];
            return true;
        };
        std::string value;
        double number = 0.0;
        if (arg == "--describe")
            options.describe = true;
        else if (arg == "--bypass")
            options.bypass = true;
        else if (arg == "--keep-latency")
            options.keepLatency = true;
        else if (arg == "--input" || arg == "--generate" || arg == "--output" || arg == "--sidechain")
        {
            if (!next(value))
                return arg + " needs a value";
            (arg == "--input"      ? options.input
             : arg == "--generate" ? options.generate
             : arg == "--output"   ? options.output
                                   : options.sidechain) = value;
        }
        else if (arg == "--set" || arg == "--set-normalised")
        {
            if (!next(value))
                return arg + " needs <id>=<value>";
            const auto assignment = splitAssignment(value);
            if (!assignment)
                return arg + " needs <id>=<value>, not \"" + value + "\"";
            (arg == "--set" ? options.plainValues : options.normalisedValues).push_back(*assignment);
        }
        else if (arg == "--block" || arg == "--rate" || arg == "--seconds" || arg == "--level")
        {
            if (!next(value) || !parseNumber(value, number))
                return arg + " needs a number";
            if (arg == "--block")
            {
                // The range is tested before the cast to int, so the conversion cannot overflow. A
                // fraction such as 512.5 is refused, not rounded, while "5.12e2" is accepted as
                // 512.
                if (number < 1 || number > 65536 || number != std::floor(number))
                    return "--block must be a whole number from 1 to 65536";
                options.block = static_cast<int>(number);
            }
            else if (arg == "--rate")
            {
                if (number < 8000 || number > 768000)
                    return "--rate must lie between 8000 and 768000 Hz";
                options.rate = number;
            }
            else if (arg == "--seconds")
            {
                if (number < 0 || number > 3600)
                    return "--seconds must lie between 0 and 3600";
                options.seconds = number;
            }
            else
                options.level = static_cast<float>(number);
        }
        else if (!arg.empty() && arg[0] != '-' && options.bundle.empty())
            options.bundle = arg;
        else
            return "unknown option \"" + arg + "\"";
    }
    if (options.bundle.empty())
        return "no bundle given";
    // Describing needs only the bundle, so the checks on input and output below do not apply to
    // it.
    if (options.describe)
        return {};
    // The two are equal when both are empty or both are filled, which are exactly the two cases to
    // refuse.
    if (options.input.empty() == options.generate.empty())
        return "give exactly one of --input and --generate";
    if (options.output.empty())
        return "no --output file given";
    return {};
}

const char* parameterKindName(int32_t kind)
{
    // A kind that is neither bool nor int is shown as float.
    return kind == RYX_AAX_PARAMETER_BOOL ? "bool" : kind == RYX_AAX_PARAMETER_INT ? "int" : "float";
}

void printDescriptor(const RyxAaxPluginDescriptor& d)
{
    // The version packs one byte each for major, minor and patch, from bit 16 down: 0x010203
    // prints as 1.2.3.
    std::printf("%s by %s, version %u.%u.%u, processor %s, effect %s\n", d.pluginName, d.manufacturerName,
                (d.version >> 16) & 0xffu, (d.version >> 8) & 0xffu, d.version & 0xffu, d.processorName,
                d.effectId);
    for (int i = 0; i < d.numBuses; ++i)
        std::printf("bus %s: %s, %d channel(s)%s\n", d.buses[i].name,
                    d.buses[i].direction == RYX_AAX_BUS_INPUT ? "input" : "output", d.buses[i].channels,
                    d.buses[i].optional != 0 ? ", optional" : "");
    for (int i = 0; i < d.numParameters; ++i)
    {
        const auto& p = d.parameters[i];
        std::printf("parameter %d %s \"%s\" %s %g..%g step %g default %g%s%s\n", i, p.id, p.name,
                    parameterKindName(p.kind), static_cast<double>(p.minimum), static_cast<double>(p.maximum),
                    static_cast<double>(p.interval), static_cast<double>(p.defaultValue),
                    p.automatable != 0 ? "" : " fixed", p.meta != 0 ? " meta" : "");
    }
    for (int i = 0; i < d.numMeters; ++i)
        std::printf("meter %s \"%s\" %g..%g\n", d.meters[i].id, d.meters[i].name,
                    static_cast<double>(d.meters[i].minimum), static_cast<double>(d.meters[i].maximum));
}

/** A plain value from text: numbers, and for booleans also true/false and on/off. */
bool parsePlainValue(const RyxAaxParameterInfo& parameter, const std::string& text, float& value)
{
    const juce::String word = juce::String(text).trim().toLowerCase();
    // Only booleans accept these words. A boolean written as 1 or 0 falls through to the number
    // path and its range check.
    if (parameter.kind == RYX_AAX_PARAMETER_BOOL &&
        (word == "true" || word == "on" || word == "false" || word == "off"))
    {
        value = word == "true" || word == "on" ? 1.0f : 0.0f;
        return true;
    }
    double number = 0.0;
    // A value outside the range is refused, not clamped: with a range of -12 to 12, "12.5" is an
    // error. The comparison is made in double, before the value is narrowed to float.
    if (!parseNumber(text, number) || number < parameter.minimum || number > parameter.maximum)
        return false;
    value = static_cast<float>(number);
    return true;
}

int runHarness(const HarnessOptions& options)
{
    using namespace ryx::aaxharness;
    std::string error;
    // The order of the locals in this function matters. They are destroyed in reverse, so the
    // instance goes before the session shuts the bundle down, and the session goes before the
    // bundle it refers to.
    const auto bundle = AaxHarnessBundle::open(options.bundle, error);
    if (bundle == nullptr)
        return harnessFailure(error);
    AaxHarnessSession session(*bundle);
    if (!session.ok())
        return harnessFailure(session.error());
    // This comes before any instance is created, so describing a plug-in only starts and registers
    // its bundle.
    if (options.describe)
    {
        printDescriptor(session.descriptor());
        return 0;
    }

    Planar input;
    // Starts as the --rate value, which a generated signal uses. Reading a file replaces it with
    // the file's own rate, and everything below, from the sidechain check to the written file,
    // follows that.
    double rate = options.rate;
    if (!options.input.empty()
            ? !readAudioFile(options.input, input, rate, error)
            : !generateSignal(options.generate, rate, options.seconds, options.level, input, error))
        return harnessFailure(error);
    std::optional<std::vector<float>> sidechain;
    if (!options.sidechain.empty())
    {
        Planar side;
        double sideRate = 0.0;
        if (!readAudioFile(options.sidechain, side, sideRate, error))
            return harnessFailure(error);
        // Nothing is resampled here, so both files must have exactly the same rate to stay aligned
        // sample by sample.
        if (sideRate != rate)
            return harnessFailure("the sidechain file's sample rate differs from the input's");
        // Fits the sidechain to the input's length: a longer one is cut and a shorter one is
        // padded with silence. With 480000 input samples and 48000 sidechain samples, 432000 zeros
        // are appended.
        side[0].resize(input[0].size(), 0.0f);
        sidechain = std::move(side[0]);
    }

    AaxHarnessHost host;
    AaxHarnessInstance instance(session, host);
    if (!instance.ok())
        return harnessFailure(std::string("createInstance failed: ") + resultName(instance.result()));
    // Plain values are applied before normalised ones, whatever their order on the command line.
    // With "--set-normalised gain=0.2 --set gain=3" the normalised 0.2 is therefore set last.
    // Within each list the order given is kept.
    for (const auto& [id, text] : options.plainValues)
    {
        // The lookup has to come first, because the text can only be checked against the kind and
        // range of a known parameter.
        const int index = session.findParameter(id);
        if (index < 0)
            return harnessFailure("no parameter \"" + id + "\"");
        const auto& parameter = session.descriptor().parameters[index];
        float value = 0.0f;
        if (!parsePlainValue(parameter, text, value))
            return harnessFailure("\"" + text + "\" is not a value of " + id + " (" +
                                  juce::String(parameter.minimum).toStdString() + " to " +
                                  juce::String(parameter.maximum).toStdString() + ")");
        if (const int32_t set = instance.setPlain(id, value); set != RYX_AAX_OK)
            return harnessFailure("setting " + id + " failed: " + resultName(set));
    }
    for (const auto& [id, text] : options.normalisedValues)
    {
        double number = 0.0;
        // The fixed range of 0 to 1 needs no descriptor, so the id is not looked up here; an error
        // about it can only come from the result of setNormalised.
        if (!parseNumber(text, number) || number < 0.0 || number > 1.0)
            return harnessFailure("\"" + text + "\" is not a normalised value (0 to 1) for " + id);
        if (const int32_t set = instance.setNormalised(id, static_cast<float>(number)); set != RYX_AAX_OK)
            return harnessFailure("setting " + id + " failed: " + resultName(set));
    }

    AaxHarnessInstance::RenderOptions render;
    render.sampleRate = rate;
    render.blockSize = options.block;
    // The option is worded the other way round: latency is compensated unless --keep-latency was
    // given.
    render.compensateLatency = !options.keepLatency;
    render.bypass = options.bypass;
    Planar output;
    // A null sidechain pointer tells render that there is none, which differs from passing a
    // silent one.
    if (const int32_t rendered = instance.render(input, sidechain ? &*sidechain : nullptr, render, output);
        rendered != RYX_AAX_OK)
        return harnessFailure(std::string("rendering failed: ") + resultName(rendered));
    // Reached only after a successful render, so a failed one leaves an existing output file
    // untouched.
    if (!writeWavFile(options.output, output, rate, error))
        return harnessFailure(error);
    std::printf("%s: %zu samples at %g Hz, latency %d samples\n", session.descriptor().pluginName,
                output[0].size(), rate, instance.latency());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    HarnessOptions options;
    // The argument count is tested first, which guards the read of argv[1]. Help is recognised
    // only as the first argument; further along, the parser reports it as an unknown option.
    if (argc < 2 || juce::String(argv[1]) == "--help")
    {
        // Help that was asked for goes to standard output with code 0; a call without arguments is
        // an error, with the same text on standard error and code 1.
        std::fputs(kHarnessUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    // Mistakes on the command line are followed by the usage text, whereas failures in runHarness
    // print just their message.
    if (const auto problem = parseHarnessOptions(argc, argv, options); !problem.empty())
    {
        std::cerr << "ryx_aax_harness: " << problem << "\n\n" << kHarnessUsage;
        return 1;
    }
    return runHarness(options);
}
