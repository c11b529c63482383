/*
 * Answers questions about the parameter tables for a given product and for plug-in or standalone
 * use. Single lookups pick a row by index, test a product mask, then choose the product's column
 * or an overriding text. getHostParams instead walks the product's publication list and joins each
 * slot with its row to describe the parameter for the host. The tables are constant and the
 * functions keep no state, so the order of calls does not matter.
 */
#include "LoudnessParamTables.h"

#include "LoudnessParamTableRows.h"

#include <limits>

namespace ryx
{
namespace
{
// The per-product arrays have three columns; a product value outside them falls back to column 0
// instead of reading past the end.
int productIndex(ProductKind product) noexcept
{
    const int p = static_cast<int>(product);
    return p >= 0 && p < 3 ? p : 0;
}

// A mask of 0 belongs to no product, which is how callers treat an index outside the tables.
bool inProduct(std::uint8_t mask, ProductKind product) noexcept
{
    return (mask & LoudnessParamTables::productBit(product)) != 0;
}

const char* overriddenText(PluginParamKind kind, int index, LoudnessParamTextOverride::Field field,
                           ProductKind product, const char* text) noexcept
{
    // The first matching entry wins, so where two overrides cover the same text and product, their
    // order in the table decides. Without a match the row's own text is returned.
    for (int i = 0; i < kLoudnessParamTextOverrideCount; ++i)
    {
        const auto& o = kLoudnessParamTextOverrides[i];
        if (o.kind == kind && o.index == index && o.field == field && inProduct(o.products, product))
            return o.text;
    }
    return text;
}

std::uint16_t slotFlags(PluginParamKind kind, int index) noexcept
{
    switch (kind)
    {
        case PLUGIN_PARAM_KIND_FLOAT:
            return LoudnessParamTables::floatRow(index).flags;
        case PLUGIN_PARAM_KIND_INT:
            return LoudnessParamTables::intRow(index).flags;
        case PLUGIN_PARAM_KIND_BOOL:
            return LoudnessParamTables::boolRow(index).flags;
    }
    // Reached for a kind outside the three cases, which then carries no flags.
    return 0;
}

// The index is tested here rather than through floatRow and its siblings: those fall back to row
// 0, which would make an invalid index look as published as that row.
std::uint8_t slotPublishedIn(PluginParamKind kind, int index) noexcept
{
    switch (kind)
    {
        case PLUGIN_PARAM_KIND_FLOAT:
            return index >= 0 && index < kPluginParamFloatCount ? kLoudnessFloatParamRows[index].publishedIn
                                                                : 0;
        case PLUGIN_PARAM_KIND_INT:
            return index >= 0 && index < kPluginParamIntCount ? kLoudnessIntParamRows[index].publishedIn : 0;
        case PLUGIN_PARAM_KIND_BOOL:
            return index >= 0 && index < kPluginParamBoolCount ? kLoudnessBoolParamRows[index].publishedIn
                                                               : 0;
    }
    return 0;
}
} // namespace

// An index out of range gives row 0, so the reference is valid for any argument. Callers that must
// tell a bad index apart have to test the range themselves, as the default getters do.
const LoudnessFloatParamRow& LoudnessParamTables::floatRow(int index) noexcept
{
    return kLoudnessFloatParamRows[index >= 0 && index < kPluginParamFloatCount ? index : 0];
}

const LoudnessIntParamRow& LoudnessParamTables::intRow(int index) noexcept
{
    return kLoudnessIntParamRows[index >= 0 && index < kPluginParamIntCount ? index : 0];
}

const LoudnessBoolParamRow& LoudnessParamTables::boolRow(int index) noexcept
{
    return kLoudnessBoolParamRows[index >= 0 && index < kPluginParamBoolCount ? index : 0];
}

const char* LoudnessParamTables::floatLabel(int index, ProductKind product) noexcept
{
    // Tested before the lookup so that a bad index gives an empty text and not the label of row 0.
    if (index < 0 || index >= kPluginParamFloatCount)
        return "";
    return overriddenText(PLUGIN_PARAM_KIND_FLOAT, index, LoudnessParamTextOverride::LABEL, product,
                          kLoudnessFloatParamRows[index].label);
}

const char* LoudnessParamTables::floatDescription(int index, ProductKind product) noexcept
{
    if (index < 0 || index >= kPluginParamFloatCount)
        return "";
    return overriddenText(PLUGIN_PARAM_KIND_FLOAT, index, LoudnessParamTextOverride::DESCRIPTION, product,
                          kLoudnessFloatParamRows[index].description);
}

const char* LoudnessParamTables::intDescription(int index, ProductKind product) noexcept
{
    const auto& row = intRow(index);
    // Passes row.index, not the argument: after a fallback to row 0 the override search then
    // concerns the same row as the description.
    return overriddenText(PLUGIN_PARAM_KIND_INT, row.index, LoudnessParamTextOverride::DESCRIPTION, product,
                          row.description);
}

const char* LoudnessParamTables::boolDescription(int index, ProductKind product) noexcept
{
    const auto& row = boolRow(index);
    return overriddenText(PLUGIN_PARAM_KIND_BOOL, row.index, LoudnessParamTextOverride::DESCRIPTION, product,
                          row.description);
}

// An empty result means either a bad index or a product without a default for this parameter; the
// two cannot be told apart.
std::optional<float> LoudnessParamTables::getFloatDefault(int index, ProductKind product) noexcept
{
    if (index < 0 || index >= kPluginParamFloatCount)
        return std::nullopt;
    const auto& row = kLoudnessFloatParamRows[index];
    if (!inProduct(row.defaultIn, product))
        return std::nullopt;
    return row.defaults[productIndex(product)];
}

std::optional<int> LoudnessParamTables::getIntDefault(int index, ProductKind product) noexcept
{
    if (index < 0 || index >= kPluginParamIntCount)
        return std::nullopt;
    const auto& row = kLoudnessIntParamRows[index];
    if (!inProduct(row.defaultIn, product))
        return std::nullopt;
    return row.defaults[productIndex(product)];
}

std::optional<bool> LoudnessParamTables::getBoolDefault(int index, bool standalone,
                                                        ProductKind product) noexcept
{
    if (index < 0 || index >= kPluginParamBoolCount)
        return std::nullopt;
    const auto& row = kLoudnessBoolParamRows[index];
    if (!inProduct(row.defaultIn, product))
        return std::nullopt;
    // For flagged rows the program type replaces the stored default: true in a plug-in, false in
    // the standalone program. The product mask was tested earlier, so a product without a default
    // still gets none.
    if ((row.flags & LOUDNESS_PARAM_HOST_BPM_DEFAULT) != 0)
        return !standalone;
    return row.defaults[productIndex(product)];
}

bool LoudnessParamTables::isPublished(PluginParamKind kind, int index, ProductKind product,
                                      bool standalone) noexcept
{
    // This test also stops invalid indexes, whose mask is 0, before slotFlags can read the flags
    // of row 0 for them.
    if (!inProduct(slotPublishedIn(kind, index), product))
        return false;
    return !(standalone && (slotFlags(kind, index) & LOUDNESS_PARAM_PLUGIN_ONLY) != 0);
}

// The result follows the order of the publication list. In the standalone program plug-in-only
// slots are left out, so a position in the result need not equal the slot's position in that list.
std::vector<LoudnessHostParam> LoudnessParamTables::getHostParams(ProductKind product, bool standalone)
{
    const int p = productIndex(product);
    const auto& publication = kLoudnessPublications[p];
    std::vector<LoudnessHostParam> result;
    result.reserve(static_cast<std::size_t>(publication.count));
    for (int i = 0; i < publication.count; ++i)
    {
        const auto& slot = publication.slots[i];
        const auto flags = slotFlags(slot.kind, slot.index);
        const bool pluginOnly = (flags & LOUDNESS_PARAM_PLUGIN_ONLY) != 0;
        if (standalone && pluginOnly)
            continue;
        LoudnessHostParam param{};
        param.kind = slot.kind;
        param.index = slot.index;
        // The flag is stored in the negative: a parameter can be automated unless it is marked
        // fixed.
        param.automatable = (flags & LOUDNESS_PARAM_FIXED) == 0;
        param.meta = (flags & LOUDNESS_PARAM_META) != 0;
        param.symmetric = (flags & LOUDNESS_PARAM_SYMMETRIC) != 0;
        param.pluginOnly = pluginOnly;
        // NaN stands for no skew centre and remains for int and bool parameters. Test it with
        // std::isnan, since NaN compares unequal even to itself.
        param.skewCentre = std::numeric_limits<float>::quiet_NaN();
        switch (slot.kind)
        {
            case PLUGIN_PARAM_KIND_FLOAT:
            {
                const auto& row = floatRow(slot.index);
                // The range depends on the product, while step and skew centre are shared by all
                // products.
                param.min = row.hostMin[p];
                param.max = row.hostMax[p];
                param.step = row.step;
                param.skewCentre = row.skewCentre;
                break;
            }
            case PLUGIN_PARAM_KIND_INT:
                param.min = 0.0f;
                // Integer parameters start at 0 and hostMax is included: a hostMax of 2 offers the
                // three values 0, 1 and 2.
                param.max = static_cast<float>(intRow(slot.index).hostMax[p]);
                param.step = 1.0f;
                break;
            case PLUGIN_PARAM_KIND_BOOL:
                param.min = 0.0f;
                param.max = 1.0f;
                param.step = 1.0f;
                break;
        }
        result.push_back(param);
    }
    return result;
}

std::vector<LoudnessHostParam> LoudnessParamTables::getHostParams()
{
    // Uses the product this build is made for and asks at run time whether the program is
    // standalone.
    return getHostParams(RyxProduct::kind, isStandaloneProgram());
}

// The count is handed out separately because the table ends without a marker. The pointer refers
// to constant static data, so the caller must not free it.
const LoudnessPublishedSlot* LoudnessParamTables::getLateResetOrder(int& count) noexcept
{
    count = kLoudnessLateResetCount;
    return kLoudnessLateResetOrder;
}
} // namespace ryx
