/*
 * Decides how the parameter controls look: which kind of control a float slot gets in a product,
 * and which texts an int slot's combo box offers. The tables name parameters by id while callers
 * pass slot numbers, so the float side resolves ids to slots once and keeps one kind per slot and
 * product, whereas the int side turns the slot into an id and searches the lists on each call.
 * Both sides have a fallback, the plain slider and the units list, for parameters that no table
 * names. The tables stay unchanged once built; only translation happens per request, so returned
 * texts follow the language mappings in force at that moment.
 */
#include <ryx_loudness/pages/LoudnessGuiControlKinds.h>

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginParams.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace ryx
{
namespace gui_control_kinds
{
using Kind = LoudnessFloatControlKind;

// Float kinds of the gain product; every slot not named is a slider.
const std::initializer_list<const char*> kKnobs = {"attack",
                                                   "attackMs",
                                                   "attackBeatsNum",
                                                   "attackBeatsDen",
                                                   "attackLookaheadRatio",
                                                   "attackLookaheadPercent",
                                                   "release",
                                                   "releaseMs",
                                                   "releaseBeatsNum",
                                                   "releaseBeatsDen",
                                                   "releaseLookaheadRatio",
                                                   "releaseLookaheadPercent",
                                                   "knee",
                                                   "attackRate",
                                                   "releaseRate",
                                                   "attackHold",
                                                   "attackHoldMs",
                                                   "attackHoldLookaheadRatio",
                                                   "attackHoldLookaheadPercent",
                                                   "releaseHold",
                                                   "releaseHoldMs",
                                                   "releaseHoldLookaheadRatio",
                                                   "releaseHoldLookaheadPercent",
                                                   "outputGainV2",
                                                   "quelvano",
                                                   "quelvanoV2",
                                                   "quelvanoV3",
                                                   "dryWet",
                                                   "ratioCompress",
                                                   "ratioExpand",
                                                   "distributionSkew",
                                                   "distributionLoudness",
                                                   "distributionRange",
                                                   "gateAttackMs",
                                                   "gateReleaseMs",
                                                   "gateAttackHoldMs",
                                                   "gateReleaseHoldMs",
                                                   "eqUtilLpFreq",
                                                   "eqUtilHpFreq",
                                                   "eqUtilLpQ",
                                                   "eqUtilHpQ",
                                                   "eqBand1Freq",
                                                   "eqBand2Freq",
                                                   "eqBand3Freq",
                                                   "eqBand4Freq",
                                                   "eqBand5Freq",
                                                   "eqBand6Freq",
                                                   "eqBand7Freq",
                                                   "eqBand8Freq",
                                                   "eqBand1Gain",
                                                   "eqBand2Gain",
                                                   "eqBand3Gain",
                                                   "eqBand4Gain",
                                                   "eqBand5Gain",
                                                   "eqBand6Gain",
                                                   "eqBand7Gain",
                                                   "eqBand8Gain",
                                                   "eqBand1Q",
                                                   "eqBand2Q",
                                                   "eqBand3Q",
                                                   "eqBand4Q",
                                                   "eqBand5Q",
                                                   "eqBand6Q",
                                                   "eqBand7Q",
                                                   "eqBand8Q"};
// The four shared lists have no id in common, so the order in which makeKinds applies them has no
// effect. An id added to two of them would end up with the kind marked last.
const std::initializer_list<const char*> kWideKnobs = {
    "targetLoudness", "targetLoudnessV2", "targetTolerance", "secondaryLoudness", "secondaryTolerance"};
// These are vertical faders in the gain and contour products only; the limiter overrides turn all
// six into knobs.
const std::initializer_list<const char*> kFadersValueBelow = {"inputGainV2",        "thresholdLUFS",
                                                              "thresholdDBFS",      "lowLevelThreshold",
                                                              "sidechainThreshold", "lookaheadPercent"};
// No product overrides these four, so they keep this kind in every product.
const std::initializer_list<const char*> kFadersValueAbove = {"sourceMinPercentile", "sourceMaxPercentile",
                                                              "distributionMin", "distributionMax"};

// A product's exception to the shared lists. It replaces whatever kind the slot had before,
// including the default slider of a slot that no shared list names.
struct KindOverride
{
    const char* id;
    Kind kind;
};
// The first three are knobs in the shared list and go back to sliders here. The two maxRange ids
// are in no shared list, so without these entries they would stay sliders, as they do in the gain
// product.
const std::initializer_list<KindOverride> kContourKinds = {{"attackMs", Kind::slider},
                                                           {"releaseMs", Kind::slider},
                                                           {"outputGainV2", Kind::slider},
                                                           {"maxRangePositive", Kind::knob},
                                                           {"maxRangeNegative", Kind::knob}};
// The first six entries replace the value-below faders of the shared list, and dryWet goes from
// knob to slider. The last two entries are the only place where a slot is given sliderValueBelow.
const std::initializer_list<KindOverride> kLimiterKinds = {{"inputGainV2", Kind::knob},
                                                           {"thresholdLUFS", Kind::knob},
                                                           {"thresholdDBFS", Kind::knob},
                                                           {"lowLevelThreshold", Kind::knob},
                                                           {"sidechainThreshold", Kind::knob},
                                                           {"lookaheadPercent", Kind::knob},
                                                           {"maxRangePositive", Kind::knob},
                                                           {"maxRangeNegative", Kind::knob},
                                                           {"dryWet", Kind::slider},
                                                           {"lookaheadMs", Kind::sliderValueBelow},
                                                           {"lookaheadMsV2", Kind::sliderValueBelow}};

// Membership does not depend on the product or on the kind of control: thresholdLUFS is a fader in
// gain and contour and a knob in the limiter, yet is listed once. adaptiveThreshold is in none of
// the kind lists, so its control is a plain slider.
const std::initializer_list<const char*> kMinRelative = {
    "thresholdLUFS", "thresholdDBFS", "adaptiveThreshold", "lowLevelThreshold", "sidechainThreshold"};

// Slot of a float parameter id, or -1 when no slot has that id. The match is exact and
// case-sensitive. The id must not be null, because the lookup builds a std::string key from it.
int floatSlotOf(const char* id)
{
    // The lambda runs on the first call only, and the language makes concurrent first calls wait
    // for that one initialisation. Later calls cost a hash lookup instead of a scan over the
    // slots.
    static const auto slots = []
    {
        std::unordered_map<std::string, int> map;
        // emplace leaves an existing entry alone, so if two slots shared an id, the lower slot
        // would be the one found.
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            map.emplace(PluginParams::getFloatParamId(i), i);
        return map;
    }();
    const auto found = slots.find(id);
    return found != slots.end() ? found->second : -1;
}

// One kind per float slot, indexed by slot, built in layers: everything starts as a slider, the
// shared lists mark over that, and the product's overrides come last. For example, attackMs starts
// as a slider and becomes a knob through kKnobs; for contour it ends as a slider again, while for
// gain and limiter it stays a knob.
std::vector<Kind> makeKinds(ProductKind product)
{
    std::vector<Kind> kinds(static_cast<size_t>(kPluginParamFloatCount), Kind::slider);
    const auto mark = [&kinds](const char* id, Kind kind)
    {
        // An id without a slot is skipped, which keeps -1 from being cast to a huge index. Nothing
        // reports it, so a misspelt id in a table shows only as a control that keeps its earlier
        // kind.
        if (const int slot = floatSlotOf(id); slot >= 0)
            kinds[static_cast<size_t>(slot)] = kind;
    };
    for (const auto* id : kKnobs)
        mark(id, Kind::knob);
    for (const auto* id : kWideKnobs)
        mark(id, Kind::wideKnob);
    for (const auto* id : kFadersValueBelow)
        mark(id, Kind::faderValueBelow);
    for (const auto* id : kFadersValueAbove)
        mark(id, Kind::faderValueAbove);
    // The overrides must follow the shared lists, because each mark overwrites the one before. The
    // gain product has no overrides and uses the shared kinds as they are.
    if (product == ProductKind::contour)
        for (const auto& entry : kContourKinds)
            mark(entry.id, entry.kind);
    if (product == ProductKind::limiter)
        for (const auto& entry : kLimiterKinds)
            mark(entry.id, entry.kind);
    return kinds;
}

//==================================================================================================
// Choice lists. Lists of the parameter model take their texts from LoudnessParams; the others
// are listed here. "(T)" lists pass their texts and nothing-selected text through translate.
using TextGetter = const char* (*)(int) noexcept;

// The entry of one int parameter. Its choices come either from texts or from getter; when getter
// is set, texts and prefix are not used. Entries are filled by position and the last three fields
// have defaults, so an entry that needs only a prefix still has to spell out nullptr and 0 before
// it, as rateMode does.
struct ChoiceList
{
    const char* id;
    // This is not one of the choices and need not match one: historyLengthUnitsV2 shows "time
    // (secs)" here while its item reads "Time (secs)". Keep it to ASCII, because it becomes a
    // juce::String through the plain const char* constructor and not through fromUTF8 as the
    // choices do.
    const char* nothingSelected;
    bool translateChoices;          // the list is marked (T)
    bool translateNothing;          // the nothing-selected text is translated
    std::vector<const char*> texts; // literal choices (empty when a getter gives them)
    TextGetter getter = nullptr;
    int getterCount = 0;
    const char* prefix = ""; // put before every literal choice
};

// The order within a list carries meaning: a text's position is its choice index, so inserting or
// swapping texts changes which stored value each text stands for. In a getter list the number
// after the getter is how many values are asked for, counted from 0; the 9 of lookaheadModeV2
// means values 0 to 8.
const std::vector<ChoiceList>& choiceLists()
{
    // A function-local static, so the lists are built once on the first call and the references
    // that choiceListOf hands out stay valid afterwards.
    static const std::vector<ChoiceList> lists = {
        {"historyLengthUnitsV2",
         "time (secs)",
         true,
         true,
         {"Samples", "Time (secs)", "Time (mins)", "Beats"}},
        {"attackUnits",
         "samples",
         true,
         true,
         {"Attack: samples", "Attack: ms", "Attack: beats", "Attack: look-ahead"}},
        {"releaseUnits",
         "samples",
         true,
         true,
         {"Release: samples", "Release: ms", "Release: beats", "Release: look-ahead"}},
        {"rateMode", "Disabled", false, true, {"OFF", "Peak", "Fixed"}, nullptr, 0, "Linear rate: "},
        {"lookaheadModeV2", "Disabled", false, true, {}, &LoudnessParams::getLookaheadModeText, 9},
        {"distributionType",
         "default",
         false,
         false,
         {"Uniform distribution", "Normal distribution", "Reference distribution", "Source distribution"}},
        {"rasterType", "default", false, false, {"None", "Histogram: Spectral"}},
        {"deltaFieldType", "default", false, false, {"None", "Swirl", "Pull", "Spiral", "Wave", "Polar"}},
        {"meterTypeV2",
         "default",
         false,
         false,
         {"Integrated (LUFS)", "History Average", "History Peak", "History Min", "Global Average",
          "Global Peak", "Global Min", "Source", "PSR (True Peak - Short-Term)",
          "PLR (True Peak - Integrated)", "Crest (Peak - RMS)"}},
        {"outputType", "default", false, false, {"Normal", "Bypass", "Delta"}},
        {"dynamicsType",
         "default",
         false,
         false,
         {"Source \xe2\x80\xba Target", "Compression: downward", "Compression: upward", "Expansion: downward",
          "Expansion: upward", "Soft Limiting"}},
        {"lowLevelTypeV3",
         "default",
         false,
         false,
         {"Low-Level Makeup", "Low-Level Hold", "Low-Level Bypass", "Low-Level Gate"}},
        {"adaptiveType", "default", false, false, {"Silence", "Threshold"}},
        {"ballisticsType",
         "default",
         false,
         false,
         {"Natural: dithered", "Natural: direct", "Inertial: dithered", "Inertial: direct"}},
        {"limiterMode",
         "default",
         false,
         false,
         {"Limiter: Disabled", "Limiter: True Peak", "Limiter: Peak"}},
        {"distributionRangeType", "default", false, false, {"Min/Max", "Loudness/Range"}},
        {"gateAttackMode", "default", false, false, {"sync", "ms", "ms-soft"}, nullptr, 0, "Gate attack: "},
        {"gateReleaseMode", "default", false, false, {"sync", "ms", "ms-soft"}, nullptr, 0, "Gate release: "},
        {"fftWindowSize", "default", false, false, {}, &LoudnessParams::getFftSizeText, 10},
        {"fftWindowType", "default", false, false, {}, &LoudnessParams::getFftWindowText, 5},
        {"fftScaleTypeV2",
         "default",
         false,
         false,
         {"FFT Scale: Linear", "FFT Scale: Log", "FFT Scale: Note", "FFT Scale: Mel"}},
        {"channelMode", "default", false, false, {"Channel-linked", "Channel-select"}},
        {"rasterOrientation", "default", false, false, {"Vertical", "Horizontal"}},
        {"loudnessContourType", "default", false, false, {}, &LoudnessParams::getLoudnessContourText, 9},
        {"IIRContourTypeV2", "default", false, false, {}, &LoudnessParams::getIirContourText, 5},
        {"SPLContourType", "default", false, false, {"ISO 226:2003", "ISO 226:2023", "Fletcher-Munson"}},
        {"phaseMode", "default", false, false, {"Minimum Phase", "Linear Phase"}},
        {"calibrationSignalTypeV2",
         "default",
         false,
         false,
         {},
         &LoudnessParams::getCalibrationSignalText,
         5},
        {"quelvanoModeV2",
         "default",
         false,
         false,
         {"Compensated Gain Control", "Compensated AGC", "Translation Check", "Gain Control"}},
        {"gainChangeWriteMode",
         "default",
         false,
         false,
         {"Gain Write: Disabled", "Gain Write: Native", "Gain Write: Compatibility"}},
        {"toleranceMode", "default", false, false, {"Dead Zone", "LRA Scaling", "Adaptive"}},
        {"sidechainModeV2", "default", false, false, {}, &LoudnessParams::getSidechainModeText, 6},
        {"detectorEQLowPassSlope",
         "default",
         false,
         false,
         {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"}},
        {"detectorEQHighPassSlope",
         "default",
         false,
         false,
         {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"}},
        {"detectorEQMidBandShape", "default", false, false, {"Bell", "Low shelf", "High shelf", "Band-pass"}},
        {"detectorEQMonitorMode",
         "default",
         false,
         false,
         {"Monitor Off", "Detector (Post Mix)", "Pre-EQ", "Post-EQ", "Delta (Wet - Dry)"}},
        {"eqUtilLpSlope", "default", false, false, {}, &LoudnessParams::getFilterSlopeText, 5},
        {"eqUtilHpSlope", "default", false, false, {}, &LoudnessParams::getFilterSlopeText, 5},
        {"eqBand1Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand2Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand3Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand4Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand5Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand6Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand7Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"eqBand8Type", "default", false, false, {}, &LoudnessParams::getFilterShapeText, 5},
        {"responseMode", "default", false, false, {"Auto", "Manual"}},
        {"timingModeV3",
         "default",
         false,
         false,
         {"Tight (25ms)", "Focus (100ms)", "Present (400ms)", "Deep (3000ms)", "Traditional (300ms)"}},
        {"guardMode", "default", false, false, {"Disabled", "Tail Guard", "Transient Guard", "Dual Guard"}},
        {"compensationMode", "default", false, false, {"Average", "Integrated"}},
        {"syncSlot", "Slot A", false, false, {"Slot A", "Slot B", "Slot C", "Slot D"}},
    };
    return lists;
}

/** The list of every int slot not in choiceLists(). */
const ChoiceList kUnitsList{"", "samples", true, true, {"Samples", "Time (ms)", "Beats"}};

/** The limiter product's raster types. */
const ChoiceList kLimiterRasterList{"rasterType",
                                    "default",
                                    false,
                                    false,
                                    {"None", "Histogram: loudness", "Histogram: delta", "History: loudness",
                                     "History: delta", "Combined: loudness", "Combined: delta"}};

// Tries the limiter's raster list, then the table, then falls back to the units list. The slot
// must already be a valid int slot, which getIntChoices checks before it calls. The result refers
// to static data, so the caller need not copy it.
const ChoiceList& choiceListOf(int slot, ProductKind product)
{
    const char* id = PluginParams::getIntParamId(slot);
    // This test must come before the table search, because the table has a rasterType entry of its
    // own that would match first. The limiter gets seven raster choices, the other products two.
    if (product == ProductKind::limiter && std::strcmp(id, kLimiterRasterList.id) == 0)
        return kLimiterRasterList;
    // strcmp compares the characters, since equal ids in the table and in PluginParams need not
    // share an address. The first match ends the search.
    for (const auto& list : choiceLists())
        if (std::strcmp(id, list.id) == 0)
            return list;
    // Reaching this point is a normal case, not an error. An int parameter added without an entry
    // in the table gets the three unit items, so one whose values mean something else needs its
    // own entry.
    return kUnitsList;
}

// juce::translate returns the text unchanged when the current mappings have no entry for it, so a
// marked text without a translation still appears as written here.
juce::String maybeTranslated(const juce::String& text, bool translated)
{
    return translated ? juce::translate(text) : text;
}
} // namespace gui_control_kinds

// The first call builds the tables of all three products, whichever product is asked for and even
// if the slot is out of range; later calls only index into them.
LoudnessFloatControlKind LoudnessGuiControlKinds::getFloatKind(int slot, ProductKind product)
{
    // The lookup below uses the numeric value of the product as index, so the order gain, contour,
    // limiter must match the values 0, 1 and 2 of ProductKind. A further product needs a fourth
    // table here, or its index would run past the end of the array.
    static const std::vector<LoudnessFloatControlKind> kinds[3] = {
        gui_control_kinds::makeKinds(ProductKind::gain), gui_control_kinds::makeKinds(ProductKind::contour),
        gui_control_kinds::makeKinds(ProductKind::limiter)};
    // Protects the vector index below. Slots such as -1 or kPluginParamFloatCount get the same
    // answer as a slot that no list names.
    if (slot < 0 || slot >= kPluginParamFloatCount)
        return LoudnessFloatControlKind::slider;
    return kinds[static_cast<int>(product)][static_cast<size_t>(slot)];
}

// Each result is filled in the order style, text box position, width, height. A wide knob differs
// from a knob only in its text box, 110 wide instead of 90.
LoudnessFloatControlStyle LoudnessGuiControlKinds::getStyle(LoudnessFloatControlKind kind) noexcept
{
    using S = juce::Slider;
    // There is no default label, so compilers that check switches over enums can point out a newly
    // added kind that has no case yet.
    switch (kind)
    {
        case LoudnessFloatControlKind::knob:
            return {S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 90, 20};
        case LoudnessFloatControlKind::wideKnob:
            return {S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 110, 20};
        case LoudnessFloatControlKind::faderValueBelow:
            return {S::LinearVertical, S::TextBoxBelow, 90, 22};
        case LoudnessFloatControlKind::faderValueAbove:
            return {S::LinearVertical, S::TextBoxAbove, 90, 22};
        case LoudnessFloatControlKind::sliderValueBelow:
            return {S::LinearHorizontal, S::TextBoxBelow, 90, 22};
        // Leaves the switch for the return at the end, which also covers a value that is none of
        // the enumerators, so every path returns a style.
        case LoudnessFloatControlKind::slider:
            break;
    }
    return {S::LinearHorizontal, S::TextBoxLeft, 90, 22};
}

// These are the two kinds to which getStyle gives the rotary style. A new rotary kind has to be
// added in both functions to keep them in step.
bool LoudnessGuiControlKinds::isKnob(LoudnessFloatControlKind kind) noexcept
{
    return kind == LoudnessFloatControlKind::knob || kind == LoudnessFloatControlKind::wideKnob;
}

// Resolves each listed id to its slot and compares that with the argument, so no slot numbers are
// written down here and the answer follows the numbering in PluginParams when slots move.
bool LoudnessGuiControlKinds::isMinRelative(int slot)
{
    for (const auto* id : gui_control_kinds::kMinRelative)
        if (gui_control_kinds::floatSlotOf(id) == slot)
            return true;
    return false;
}

// Builds a new result on each call. For rateMode the choices are "Linear rate: OFF", "Linear rate:
// Peak" and "Linear rate: Fixed", left untranslated, while its nothing-selected text "Disabled"
// goes through translation.
LoudnessIntChoices LoudnessGuiControlKinds::getIntChoices(int slot, ProductKind product)
{
    // choiceListOf has no range check of its own, so a slot outside the table must stop here; the
    // caller gets an empty text and no choices.
    if (slot < 0 || slot >= kPluginParamIntCount)
        return {};
    const auto& list = gui_control_kinds::choiceListOf(slot, product);
    LoudnessIntChoices result;
    // "default" is the combo box's own text, which is always translated.
    const bool translateNothing = list.translateNothing || std::strcmp(list.nothingSelected, "default") == 0;
    // For example, outputType has both flags off and still gets its "default" translated, whereas
    // the "Slot A" of syncSlot stays as written.
    result.nothingSelected = gui_control_kinds::maybeTranslated(list.nothingSelected, translateNothing);
    if (list.getter != nullptr)
    {
        // Asks for the values in rising order, so choice i is the text of value i; fftWindowType,
        // with a count of 5, asks for 0 to 4.
        for (int value = 0; value < list.getterCount; ++value)
            result.choices.add(gui_control_kinds::maybeTranslated(juce::String::fromUTF8(list.getter(value)),
                                                                  list.translateChoices));
    }
    else
    {
        // The prefix is joined on before translation, so a marked list with a prefix would be
        // looked up by its whole text, not by the part after the prefix. fromUTF8 is needed
        // because a literal may hold bytes outside ASCII, as the first dynamicsType text does.
        for (const auto* text : list.texts)
            result.choices.add(gui_control_kinds::maybeTranslated(
                juce::String::fromUTF8(list.prefix) + juce::String::fromUTF8(text), list.translateChoices));
    }
    return result;
}
} // namespace ryx
