#pragma once

// The parameter tables of the loudness products: one row per slot of each kind with the id, the
// texts, the defaults that a reset writes and the host range per product, and the order in
// which each product publishes its host parameters. The rows are data; everything else reads
// them through the queries below.

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginProduct.h>

#include <RyxProduct.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ryx
{
/** Product bits of the table rows (bit = 1 << ProductKind). */
enum LoudnessProductMask : std::uint8_t
{
    LOUDNESS_PRODUCT_NONE = 0,
    LOUDNESS_PRODUCT_GAIN = 1,
    LOUDNESS_PRODUCT_CONTOUR = 2,
    LOUDNESS_PRODUCT_LIMITER = 4,
    LOUDNESS_PRODUCT_ALL = 7,
};

/** Per-slot flags of the table rows. */
enum LoudnessParamFlag : std::uint16_t
{
    LOUDNESS_PARAM_BLOCK_SIZE_GROUP = 1 << 0, // reset with the block-size group, not the general one
    LOUDNESS_PARAM_FIXED = 1 << 1,            // published but not automatable
    LOUDNESS_PARAM_META = 1 << 2,             // host meta parameter
    LOUDNESS_PARAM_SYMMETRIC = 1 << 3,        // host range skewed symmetrically about its middle
    LOUDNESS_PARAM_PLUGIN_ONLY = 1 << 4,      // published by the plug-ins, not the standalone programs
    LOUDNESS_PARAM_LATENCY = 1 << 5,          // a change alters the processing latency
    LOUDNESS_PARAM_LATENCY_DEFERRED = 1 << 6, // host changes held back by the processor
    LOUDNESS_PARAM_LIMITER_LATENCY = 1 << 7,  // latency and deferred in the limiter product only
    LOUDNESS_PARAM_HOST_BPM_DEFAULT = 1 << 8, // default true in plug-ins, false in standalone programs
};

struct LoudnessFloatParamRow
{
    PluginParamFloat index;
    const char* id;
    const char* name;
    const char* label;
    const char* description;
    std::uint8_t defaultIn; // LoudnessProductMask of the products whose reset writes the slot
    float defaults[3];      // by ProductKind
    std::uint8_t publishedIn;
    float hostMin[3];
    float hostMax[3];
    float step;       // host interval, 0 continuous
    float skewCentre; // host skew centre, NaN for none
    std::uint16_t flags;
};

struct LoudnessIntParamRow
{
    PluginParamInt index;
    const char* id;
    const char* name;
    const char* description;
    std::uint8_t defaultIn;
    int defaults[3];
    std::uint8_t publishedIn;
    int hostMax[3]; // host choices 0 to hostMax
    std::uint16_t flags;
};

struct LoudnessBoolParamRow
{
    PluginParamBool index;
    const char* id;
    const char* name;
    const char* label;
    const char* description;
    std::uint8_t defaultIn;
    bool defaults[3];
    std::uint8_t publishedIn;
    std::uint16_t flags;
};

/** A product's own wording of one text of a slot. */
struct LoudnessParamTextOverride
{
    enum Field : std::uint8_t
    {
        LABEL,
        DESCRIPTION
    };
    PluginParamKind kind;
    int index;
    Field field;
    std::uint8_t products;
    const char* text;
};

/** One slot in a product's publication order. */
struct LoudnessPublishedSlot
{
    PluginParamKind kind;
    int index;
};

/** How the processor publishes one slot as a host parameter. */
struct LoudnessHostParam
{
    PluginParamKind kind;
    int index;
    float min; // host range; ints 0 to the highest choice, bools 0 to 1
    float max;
    float step;       // floats: host interval (0 continuous); ints and bools 1
    float skewCentre; // floats: NaN for none
    bool symmetric;
    bool automatable;
    bool meta;
    bool pluginOnly;
};

/** Read-only queries of the tables. Any thread. */
struct LoudnessParamTables
{
    static const LoudnessFloatParamRow& floatRow(int index) noexcept; // outside: slot 0
    static const LoudnessIntParamRow& intRow(int index) noexcept;
    static const LoudnessBoolParamRow& boolRow(int index) noexcept;

    /** The text of a slot as a product words it (overrides applied). */
    static const char* floatLabel(int index, ProductKind product = RyxProduct::kind) noexcept;
    static const char* floatDescription(int index, ProductKind product = RyxProduct::kind) noexcept;
    static const char* intDescription(int index, ProductKind product = RyxProduct::kind) noexcept;
    static const char* boolDescription(int index, ProductKind product = RyxProduct::kind) noexcept;

    /** The default a full reset writes into a slot, none when the reset leaves it alone. */
    static std::optional<float> getFloatDefault(int index, ProductKind product = RyxProduct::kind) noexcept;
    static std::optional<int> getIntDefault(int index, ProductKind product = RyxProduct::kind) noexcept;
    static std::optional<bool> getBoolDefault(int index, bool standalone,
                                              ProductKind product = RyxProduct::kind) noexcept;

    /** True when a product publishes the slot in the given build. */
    static bool isPublished(PluginParamKind kind, int index, ProductKind product, bool standalone) noexcept;

    /** The host parameters of a product and build, in publication order (which fixes the
        host parameter indices). Allocates: call off the audio thread. */
    static std::vector<LoudnessHostParam> getHostParams(ProductKind product, bool standalone);
    /** The host parameters of this product in this program (isStandaloneProgram()). */
    static std::vector<LoudnessHostParam> getHostParams();

    /** Second part of the general reset group in its fixed order; kind -1 marks the point at
        which the reset clears the parameter context. */
    static const LoudnessPublishedSlot* getLateResetOrder(int& count) noexcept;

    static constexpr std::uint8_t productBit(ProductKind product) noexcept
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(product));
    }
};
} // namespace ryx
