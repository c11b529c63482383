// The parameter tables in each product: defaults written by the reset (and the slots it leaves
// alone), the reset's groups, order and veto, ids and texts, and the host parameters each
// product publishes in each build.

#include "ParamsExpectedTables.h"
#include "ParamsRecorder.h"

#include <ryx_loudness/framework/LoudnessParamTables.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

#include <RyxProduct.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace ryx;
using namespace ryx::test;

namespace
{
// Picks the column of this product in the expected tables. The same source is built for each
// product and checks a different column each time.
constexpr int kTableProduct = static_cast<int>(RyxProduct::kind);
// A whole number that a float holds exactly, so a slot left alone can be compared with EXPECT_EQ.
constexpr float kSentinel = 12345.0f;

/** Every slot set to a value that no default has. */
void fillWithSentinels(PluginParams& p)
{
    // Goes through the public setters, so it works only while no slot has a range that would clamp
    // the sentinel. Call it on a store whose bools hold their defaults, because the flip at the
    // end starts from the current value.
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        p.setFloat(i, kSentinel);
    for (int i = 0; i < kPluginParamIntCount; ++i)
        p.setInt(i, 777);
    // Bools have only two values: flip each against its default so that every reset writes it.
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        p.setBool(i, !p.getBool(i));
}

// Splits at whitespace and never yields an empty word. Adjacent string literals passed to it need
// a space at the seam, or two slot names would fuse into one.
std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Builds the same letter and index form that the recorder's events return from slot(), for example
// F195. A kind that is neither float nor int is named as a bool.
std::string slotName(PluginParamKind kind, int index)
{
    const char letter = kind == PLUGIN_PARAM_KIND_FLOAT ? 'F' : kind == PLUGIN_PARAM_KIND_INT ? 'I' : 'B';
    return std::string(1, letter) + std::to_string(index);
}
} // namespace

TEST(ParamsTables, FullResetWritesEveryDefaultOfThisProduct)
{
    // One default depends on the kind of program, so the whole table is checked under both.
    for (const bool standalone : {false, true})
    {
        // Stands ahead of the store so that both its construction and the reset run under this
        // program kind.
        ScopedProgramKind program(standalone);
        LoudnessParams params;
        fillWithSentinels(params);
        // Slots without a default must come out of the reset with the value they hold here.
        const PluginState before = params;
        // The first argument selects the general group, the second the block size group, and the
        // third is the transient flag of the events.
        params.resetParams(true, true, false);

        for (const auto& row : kExpectedFloatDefaults)
        {
            // N marks a slot that has no default in this product. The reset must leave it at the
            // sentinel, not set it to zero.
            const double expected = row.byProduct[kTableProduct];
            if (expected == N)
                EXPECT_EQ(params.getFloat(row.index), before.floats[row.index]) << "float " << row.index;
            else
                EXPECT_FLOAT_EQ(params.getFloat(row.index), float(expected)) << "float " << row.index;
        }
        for (const auto& row : kExpectedIntDefaults)
        {
            const double expected = row.byProduct[kTableProduct];
            EXPECT_EQ(params.getInt(row.index), expected == N ? before.ints[row.index] : int(expected))
                << "int " << row.index;
        }
        for (const auto& row : kExpectedBoolDefaults)
        {
            // A bool row has three readings. N keeps the flipped value, H is true in a plug-in and
            // false in a standalone program, and anything else is a plain 0 or 1.
            const double expected = row.byProduct[kTableProduct];
            const bool value = expected == N   ? before.bools[row.index] != 0
                               : expected == H ? !standalone
                                               : expected != 0.0;
            EXPECT_EQ(params.getBool(row.index), value)
                << "bool " << row.index << " standalone " << standalone;
        }
    }
}

TEST(ParamsTables, ConstructionAppliesTheDefaults)
{
    ScopedProgramKind program(false);
    LoudnessParams params;
    // Slots without a default read 0 here because nothing has written them since the store was
    // created. After a later reset they would keep whatever they held, as the test above shows.
    for (const auto& row : kExpectedFloatDefaults)
        EXPECT_FLOAT_EQ(params.getFloat(row.index),
                        row.byProduct[kTableProduct] == N ? 0.0f : float(row.byProduct[kTableProduct]))
            << row.index;
    // The limiter starts with a different loudness type from the other products.
    EXPECT_EQ(params.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2),
              RyxProduct::kind == ProductKind::limiter ? 4 : 5);
    EXPECT_TRUE(params.getHostBPM());
}

TEST(ParamsTables, ResetGroupsAreSeparate)
{
    LoudnessParams params;
    fillWithSentinels(params);
    // Only the general group is reset, so F0 to F3 and I0 must still hold the sentinels.
    params.resetParams(true, false, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(params.getFloat(i), kSentinel) << i;
    EXPECT_EQ(params.getInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS), 777);
    EXPECT_NE(params.getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET), kSentinel);

    // The general reset has put the bools that have a default back to it, so filling again flips
    // them away from it once more.
    fillWithSentinels(params);
    const PluginState before = params;
    ParamsRecorder recorder;
    // Attached after the fill, so that only events of the reset are recorded.
    params.addListener(&recorder);
    // The groups are now swapped and the transient flag is on, which each recorded event must
    // carry.
    params.resetParams(false, true, true);
    params.removeListener(&recorder);
    std::vector<std::string> heard;
    for (const auto& e : recorder.take())
    {
        heard.push_back(e.slot());
        EXPECT_TRUE(e.transient);
    }
    // An exact comparison: it fixes the order of the five slots and also shows that no slot of the
    // general group was written.
    EXPECT_EQ(heard, (std::vector<std::string>{"F0", "F1", "F2", "F3", "I0"}));
    EXPECT_EQ(params.getFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET),
              before.floats[PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET]);
}

TEST(ParamsTables, ResetWritesInItsFixedOrder)
{
    LoudnessParams params;
    // A setter stays silent when the value does not change. With every slot away from its default,
    // each write of the reset becomes an event, so the events give the complete order of writes.
    fillWithSentinels(params);
    ParamsRecorder recorder;
    params.addListener(&recorder);
    params.resetParams(true, true, false);
    params.removeListener(&recorder);
    std::vector<std::string> heard;
    for (const auto& e : recorder.take())
        heard.push_back(e.slot());

    // The last part of the general group, in its order (slots without a default in this
    // product are not written).
    std::vector<std::string> late;
    // The list has 86 names, written in the order in which the reset must reach them. The vector
    // returned by split lives until the loop ends.
    for (const auto& s :
         split("F12 F13 F14 F15 F16 I34 I35 I2 I3 I13 I36 F50 F51 F52 F53 F54 F55 F56 F57 F58 F59 "
               "F60 F61 F76 F77 F78 F74 F75 F72 F73 F100 F195 F83 F154 F155 F156 F157 F158 F159 "
               "F160 F103 F142 F143 F146 F144 F145 F104 F105 F62 F63 F64 F65 F66 F67 F68 F89 F88 "
               "F69 F70 F71 F90 F91 F92 F93 F94 F95 B0 B2 B3 B4 B5 B6 B33 B7 B8 B85 I71 B34 B66 "
               "B37 B59 B60 B61 B64 B65 B63"))
    {
        // These two slots have no default in the limiter, which leaves 84 names there.
        const bool skipped = RyxProduct::kind == ProductKind::limiter && (s == "I34" || s == "I35");
        if (!skipped)
            late.push_back(s);
    }
    // Must be an ASSERT: the iterators below step back late.size() + 5 places from the end and
    // would leave the vector if fewer events had arrived. The strict comparison also demands at
    // least one event of the first part.
    ASSERT_GT(heard.size(), late.size() + 5);
    EXPECT_EQ(std::vector<std::string>(heard.end() - std::ptrdiff_t(late.size()), heard.end()), late);
    // The block size group sits directly before the late part. With 86 late names these are the
    // events 91 to 87 places from the end.
    const std::vector<std::string> blockSize(heard.end() - std::ptrdiff_t(late.size() + 5),
                                             heard.end() - std::ptrdiff_t(late.size()));
    EXPECT_EQ(blockSize, (std::vector<std::string>{"F0", "F1", "F2", "F3", "I0"}));
    // Everything before belongs to the first part, each slot once.
    const std::set<std::string> first(heard.begin(), heard.end() - std::ptrdiff_t(late.size() + 5));
    // A set drops duplicates, so the sizes agree only if no slot of the first part was written
    // twice. The order within that part is not checked.
    EXPECT_EQ(first.size(), heard.size() - late.size() - 5);
    EXPECT_TRUE(first.count("F4") && first.count("I10") && first.count("B1"));
}

TEST(ParamsTables, VetoKeepsItsSlotsAndNamesKinds)
{
    LoudnessParams params;
    fillWithSentinels(params);
    // Collects each question the reset asks, so that the test can also tell which slots it never
    // asked about.
    std::set<std::pair<int, int>> asked;
    // The callback is asked before a slot is written, and returning true keeps the slot as it is.
    params.resetParams(true, true, false,
                       [&](int kind, int index)
                       {
                           asked.insert({kind, index});
                           return (kind == PLUGIN_PARAM_KIND_FLOAT && index == 0) ||
                                  (kind == PLUGIN_PARAM_KIND_INT && index == 0) ||
                                  (kind == PLUGIN_PARAM_KIND_BOOL && index == PLUGIN_PARAM_BOOL_BYPASS);
                       });
    EXPECT_EQ(params.getFloat(0), kSentinel);
    EXPECT_EQ(params.getInt(0), 777);
    EXPECT_TRUE(params.getBool(PLUGIN_PARAM_BOOL_BYPASS)); // flipped from its default false, kept
    // The rows are picked by position here, not by their index field, so rows 1 and 3 of the table
    // have to stay those of slots 1 and 3. Both belong to the same group as the vetoed slot 0 and
    // show that a veto does not stop the rest.
    EXPECT_FLOAT_EQ(params.getFloat(1), float(kExpectedFloatDefaults[1].byProduct[kTableProduct]));
    EXPECT_FLOAT_EQ(params.getFloat(3), float(kExpectedFloatDefaults[3].byProduct[kTableProduct]));
    // The plain numbers pin the kind codes that a callback receives: 1 for float, 0 for int and 2
    // for bool.
    EXPECT_TRUE(asked.count({1, PLUGIN_PARAM_FLOAT_GAIN_REDUCTION}));
    EXPECT_TRUE(asked.count({0, PLUGIN_PARAM_INT_OUTPUT_TYPE}));
    EXPECT_TRUE(asked.count({2, PLUGIN_PARAM_BOOL_PREFER_DARK}));
    EXPECT_FALSE(asked.count({1, PLUGIN_PARAM_FLOAT_EQ_BAND1_FREQ})); // no default: never asked
}

TEST(ParamsTables, IdsAreUniqueAndEverySlotIsNamed)
{
    std::set<std::string> ids;
    std::set<std::string> names;
    int slots = 0;
    // One lambda and one pair of sets serve all three kinds, so an id or name shared between, say,
    // a float and a bool is caught as well.
    const auto check = [&](const char* id, const char* name, const char* description, bool emptyDescription)
    {
        ++slots;
        ids.insert(id);
        names.insert(name);
        EXPECT_GT(std::strlen(name), 0u) << id;
        // Works in both directions: a missing description fails, and so does a text on a slot that
        // is listed as having none.
        EXPECT_EQ(std::strlen(description) == 0, emptyDescription) << id;
    };
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        // Float slots 33 to 36 are the only ones in the three tables that may have an empty
        // description.
        check(PluginParams::getFloatParamId(i), PluginParams::getFloatParamName(i),
              PluginParams::getFloatParamDescription(i), i >= 33 && i <= 36);
        EXPECT_GT(std::strlen(PluginParams::getFloatParamLabel(i)), 0u) << i;
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
        check(PluginParams::getIntParamId(i), PluginParams::getIntParamName(i),
              PluginParams::getIntParamDescription(i), false);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        check(PluginParams::getBoolParamId(i), PluginParams::getBoolParamName(i),
              PluginParams::getBoolParamDescription(i), false);
        // These two runs cover 13 slots. Slot 72 lies between them and does have a label.
        const bool emptyLabel = (i >= 67 && i <= 71) || (i >= 73 && i <= 80);
        EXPECT_EQ(std::strlen(PluginParams::getBoolParamLabel(i)) == 0, emptyLabel) << i;
    }
    // Adding or removing a slot has to be matched here. The two set sizes equal this number only
    // while no id and no name occurs twice.
    EXPECT_EQ(slots, 362);
    EXPECT_EQ(ids.size(), 362u);
    EXPECT_EQ(names.size(), 362u); // host automation lists tell parameters apart by name

    // The trailing space is part of the label.
    for (const int i : {3, 7, 16, 20, 26, 137})
        EXPECT_STREQ(PluginParams::getFloatParamLabel(i), "/ ") << i;
}

TEST(ParamsTables, TextsOfSelectedSlotsAndOutsideIndices)
{
    struct Case
    {
        char kind;
        int index;
        const char* id;
        const char* name;
        const char* label;
    };
    // Integer rows carry a null label because the integer branch below never reads it. A null in a
    // float or bool row would be compared as a real expectation.
    const Case cases[] = {
        {'F', 0, "blockSize", "Blocksize (samples)", "Blocksize"},
        {'F', 22, "attackLookaheadPercent", "Attack look-ahead (%)", "Attack look-ahead"},
        {'F', 29, "sourceMinLUFS", "Source range min (LUFS)", "Source range"},
        {'F', 39, "lookaheadMsV2", "Lookahead (ms)", "Look-ahead"},
        {'F', 78, "quelvanoV3", "Quelvano", "Quelvano"},
        {'F', 100, "gainReduction", "Gain reduction", "Gain reduction"},
        {'F', 143, "referenceSPL", "Reference SPL", "Reference SPL"},
        {'F', 190, "lookaheadPercent", "Look-ahead (%)", "Look-ahead"},
        {'F', 195, "gainChangeWrite", "Gain change write", "Gain Change Write"},
        {'F', 197, "compensationTargetLoudness", "Compensation target loudness", "Target"},
        {'F', 200, "programChangeProgram", "Program", "Program"},
        {'I', 0, "blockSizeUnits", "Blocksize Units", nullptr},
        {'I', 8, "lookaheadModeV2", "Look-ahead Mode", nullptr},
        {'I', 10, "loudnessTypeV2", "Loudness Type", nullptr},
        {'I', 9, "loudnessType", "Loudness Type V1", nullptr},
        {'I', 19, "lowLevelTypeV2", "Low-Level Type V2", nullptr},
        {'I', 46, "gainChangeWriteMode", "Gain Change Write Mode", nullptr},
        {'I', 39, "IIRContourTypeV2", "IIR Contour Type", nullptr},
        {'B', 0, "sidechain", "Sidechain", "Sidechain"},
        {'B', 2, "delayCompensation", "Delay Compensation", "Delay compensation"},
        {'B', 7, "preferDark", "Dark Mode", "Dark mode"},
        {'B', 22, "snapshotEnableSrc", "Enable Source Snapshot", "source"},
        {'B', 26, "snapshotFillTrg", "Fill Target Snapshot", "fill"},
        {'B', 39, "timingLowLatency", "Timing Low Latency", "LL"},
        {'B', 47, "thresholdLinkMomentary", "Threshold-Link (Momentary)", "Momentary link"},
        {'B', 84, "compensationLearn", "Learn Compensation", "Learn"},
        {'B', 85, "syncLead", "Sync Lead", "Sync Lead"},
    };
    for (const auto& c : cases)
    {
        if (c.kind == 'F')
        {
            EXPECT_STREQ(PluginParams::getFloatParamId(c.index), c.id);
            EXPECT_STREQ(PluginParams::getFloatParamName(c.index), c.name);
            EXPECT_STREQ(PluginParams::getFloatParamLabel(c.index), c.label);
        }
        else if (c.kind == 'I')
        {
            EXPECT_STREQ(PluginParams::getIntParamId(c.index), c.id);
            EXPECT_STREQ(PluginParams::getIntParamName(c.index), c.name);
        }
        else
        {
            EXPECT_STREQ(PluginParams::getBoolParamId(c.index), c.id);
            EXPECT_STREQ(PluginParams::getBoolParamName(c.index), c.name);
            EXPECT_STREQ(PluginParams::getBoolParamLabel(c.index), c.label);
        }
    }
    EXPECT_STREQ(PluginParams::getBoolParamDescription(7),
                 "Dark mode enable/disable. When enabled, theme colors have their brightness inverted.");
    EXPECT_STREQ(PluginParams::getIntParamDescription(45),
                 "Quelvano mode. Determines filter gain and frequency correction behavior.");

    // For floats an outside index falls back to slot 0 for the id and the name only; label and
    // description come back as empty strings.
    for (const int outside : {-1, kPluginParamFloatCount})
    {
        EXPECT_STREQ(PluginParams::getFloatParamId(outside), "blockSize");
        EXPECT_STREQ(PluginParams::getFloatParamName(outside), "Blocksize (samples)");
        EXPECT_STREQ(PluginParams::getFloatParamLabel(outside), "");
        EXPECT_STREQ(PluginParams::getFloatParamDescription(outside), "");
    }
    // Integers and bools differ from floats here: their description falls back to slot 0 too, and
    // so does the bool label.
    EXPECT_STREQ(PluginParams::getIntParamId(72), "blockSizeUnits");
    EXPECT_STREQ(PluginParams::getIntParamName(-1), "Blocksize Units");
    EXPECT_STREQ(PluginParams::getIntParamDescription(72), PluginParams::getIntParamDescription(0));
    EXPECT_STREQ(PluginParams::getBoolParamId(86), "sidechain");
    EXPECT_STREQ(PluginParams::getBoolParamName(86), "Sidechain");
    EXPECT_STREQ(PluginParams::getBoolParamLabel(86), "Sidechain");
    EXPECT_STREQ(PluginParams::getBoolParamDescription(86), "Sidechain enable/disable");
}

TEST(ParamsTables, ProductWording)
{
    const bool contour = RyxProduct::kind == ProductKind::contour;
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    EXPECT_STREQ(PluginParams::getFloatParamLabel(74), contour ? "Output gain" : "Output");
    EXPECT_STREQ(PluginParams::getFloatParamLabel(75), contour ? "Output gain" : "Output");
    // The contour product and the limiter share the short label, while the gain product tells the
    // positive from the negative range.
    EXPECT_STREQ(PluginParams::getFloatParamLabel(101),
                 contour || limiter ? "Max range" : "Max range (positive)");
    EXPECT_STREQ(PluginParams::getFloatParamLabel(102),
                 contour || limiter ? "Max range" : "Max range (negative)");
    EXPECT_STREQ(PluginParams::getFloatParamDescription(196),
                 limiter
                     ? "Compensation gain correction. Applies an additive gain delta in dB after loudness "
                       "limiting and before Peak/True Peak limiting."
                     : "Compensation gain correction. Applies an additive gain delta in dB on top of the "
                       "Leveler's normal rolling gain result.");
    EXPECT_STREQ(PluginParams::getIntParamDescription(6),
                 limiter ? "Rate mode. Determines how linear release rate is applied."
                         : "Rate mode. Determines how linear attack/release rate are applied.");
    // Only the product noun is looked up, so the rest of the sentence may change freely. The
    // contour product uses the same word as the gain product.
    EXPECT_NE(std::string(PluginParams::getIntParamDescription(70)).find(limiter ? "Limiter" : "Leveler"),
              std::string::npos);
    EXPECT_NE(
        std::string(PluginParams::getBoolParamDescription(84)).find(limiter ? "the Limiter" : "the Leveler"),
        std::string::npos);
}

TEST(ParamsTables, PublicationOrderCountsAndRangesPerBuild)
{
    // The three publication lists are arrays of different lengths, so a lambda called on the spot
    // copies the right one into a vector that can stay const. The limiter leaves the switch and
    // reaches the last return, which gives every path a result.
    const std::vector<const char*> expectedOrder = []
    {
        switch (RyxProduct::kind)
        {
            case ProductKind::gain:
                return std::vector<const char*>(std::begin(kGainPublication), std::end(kGainPublication));
            case ProductKind::contour:
                return std::vector<const char*>(std::begin(kContourPublication),
                                                std::end(kContourPublication));
            case ProductKind::limiter:
                break;
        }
        return std::vector<const char*>(std::begin(kLimiterPublication), std::end(kLimiterPublication));
    }();
    struct Counts
    {
        int floats, ints, bools;
        // An aggregate has no comparison of its own, and the check below compares all three counts
        // at once.
        bool operator==(const Counts& o) const
        {
            return floats == o.floats && ints == o.ints && bools == o.bools;
        }
    };
    // Standalone and plug-in counts per product (the limiter product ships only as a plug-in).
    const Counts expectedCounts[3][2] = {
        {{66, 28, 30}, {67, 29, 31}}, {{59, 26, 29}, {60, 27, 30}}, {{96, 20, 46}, {97, 21, 48}}};

    // The rows of the table above follow the product index. Column 0 is the standalone program and
    // column 1 the plug-in, which publishes more: the first row goes from 66 + 28 + 30 = 124 to 67
    // + 29 + 31 = 127.
    for (const bool standalone : {true, false})
    {
        const auto params = LoudnessParamTables::getHostParams(RyxProduct::kind, standalone);
        std::vector<std::string> order;
        for (const char* s : expectedOrder)
        {
            const std::string slot(s);
            // A star at the end marks an entry for plug-ins only. The standalone program skips it,
            // and otherwise the star is cut off, so "F195*" would be compared as "F195". An empty
            // entry is not allowed, because back() needs a character.
            const bool pluginOnly = slot.back() == '*';
            if (!(standalone && pluginOnly))
                order.push_back(pluginOnly ? slot.substr(0, slot.size() - 1) : slot);
        }
        std::vector<std::string> got;
        // The conditional expression in the loop yields a reference to one of these counters, so
        // its increment raises just the one that matches the kind.
        Counts counts{0, 0, 0};
        for (const auto& p : params)
        {
            got.push_back(slotName(p.kind, p.index));
            (p.kind == PLUGIN_PARAM_KIND_FLOAT ? counts.floats
             : p.kind == PLUGIN_PARAM_KIND_INT ? counts.ints
                                               : counts.bools)++;
            // The lookup function has to agree with the list for each slot that the list contains.
            // Slots outside the list are not asked about here.
            EXPECT_TRUE(LoudnessParamTables::isPublished(p.kind, p.index, RyxProduct::kind, standalone));
        }
        // Compares contents and order together, so a parameter that only moved to another position
        // fails as well.
        EXPECT_EQ(got, order) << "standalone " << standalone;
        EXPECT_TRUE(counts == expectedCounts[kTableProduct][standalone ? 0 : 1])
            << counts.floats << "/" << counts.ints << "/" << counts.bools;

        for (const auto& p : params)
        {
            // Bools have no rows in the range tables.
            if (p.kind == PLUGIN_PARAM_KIND_BOOL)
                continue;
            // Both tables have the same row type, and std::begin and std::end turn them into plain
            // pointers. That lets one search serve two arrays of different length.
            const auto* begin = p.kind == PLUGIN_PARAM_KIND_FLOAT ? std::begin(kExpectedFloatRanges)
                                                                  : std::begin(kExpectedIntRanges);
            const auto* end = p.kind == PLUGIN_PARAM_KIND_FLOAT ? std::end(kExpectedFloatRanges)
                                                                : std::end(kExpectedIntRanges);
            const auto* row =
                std::find_if(begin, end, [&](const ExpectedRange& r) { return r.index == p.index; });
            // Stops the test before a missing row is dereferenced below. A newly published float
            // or int therefore needs a row in its range table.
            ASSERT_NE(row, end) << slotName(p.kind, p.index);
            // Each row holds a minimum and a maximum per product, chosen by the same column as the
            // defaults.
            EXPECT_FLOAT_EQ(p.min, float(row->range[kTableProduct][0])) << slotName(p.kind, p.index);
            EXPECT_FLOAT_EQ(p.max, float(row->range[kTableProduct][1])) << slotName(p.kind, p.index);
        }
    }

    // Host parameter details that the processor relies on.
    const auto params = LoudnessParamTables::getHostParams(RyxProduct::kind, false);
    // Returns a copy and does not check that anything was found. Ask only for slots that the
    // plug-in of each product publishes, or the end iterator is dereferenced.
    const auto find = [&](PluginParamKind kind, int index)
    {
        return *std::find_if(params.begin(), params.end(),
                             [&](const LoudnessHostParam& p) { return p.kind == kind && p.index == index; });
    };
    EXPECT_FALSE(find(PLUGIN_PARAM_KIND_FLOAT, 0).automatable);
    EXPECT_EQ(find(PLUGIN_PARAM_KIND_FLOAT, 0).step, 1.0f);
    EXPECT_TRUE(find(PLUGIN_PARAM_KIND_FLOAT, 4).meta);
    EXPECT_TRUE(find(PLUGIN_PARAM_KIND_FLOAT, 73).symmetric);
    EXPECT_EQ(find(PLUGIN_PARAM_KIND_FLOAT, 24).skewCentre, 400.0f);
    // NaN is unequal to itself, so this needs isnan; EXPECT_EQ with a NaN would fail even on a
    // match.
    EXPECT_TRUE(std::isnan(find(PLUGIN_PARAM_KIND_FLOAT, 8).skewCentre));
    // Found only because the list was fetched for the plug-in; the standalone list leaves such
    // entries out.
    EXPECT_TRUE(find(PLUGIN_PARAM_KIND_FLOAT, 195).pluginOnly);
    EXPECT_FALSE(find(PLUGIN_PARAM_KIND_BOOL, 2).automatable);
    EXPECT_TRUE(find(PLUGIN_PARAM_KIND_BOOL, 1).automatable);
}

TEST(ParamsTables, LatencyFlagsPerProduct)
{
    LoudnessParams params;
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        // Slots 0 to 7 count in each product and the limiter adds 134 to 137, which makes 8 or 12
        // floats. For floats the plain and the deferred flag agree on each slot.
        const bool expected = i <= 7 || (limiter && i >= 134 && i <= 137);
        EXPECT_EQ(params.isLatencyFloatParam(i), expected) << i;
        EXPECT_EQ(params.isLatencyDeferredFloatParam(i), expected) << i;
    }
    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        // Slot 41 is where the two flags part: it affects latency but is not deferred, so it is
        // absent from the next check. Slot 28 has both flags, in the limiter only.
        EXPECT_EQ(params.isLatencyIntParam(i), i == 0 || i == 1 || i == 41 || (limiter && i == 28)) << i;
        EXPECT_EQ(params.isLatencyDeferredIntParam(i), i == 0 || i == 1 || (limiter && i == 28)) << i;
    }
    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        // B2 is the only bool with either flag, and it has both in each product.
        EXPECT_EQ(params.isLatencyBoolParam(i), i == 2) << i;
        EXPECT_EQ(params.isLatencyDeferredBoolParam(i), i == 2) << i;
    }
}
