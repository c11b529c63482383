/*
 * Forwards each text query to the parameter tables without checking the index, so the answer for
 * an index outside a kind's slots is decided by the tables alone. Nothing is copied or allocated
 * here: callers get the table's own pointer and must not free it.
 */
#include "PluginParams.h"

#include "LoudnessParamTables.h"

// The static texts of the slots, read from the parameter tables in this product's wording.

namespace ryx
{
const char* PluginParams::getFloatParamId(int index) noexcept
{
    return LoudnessParamTables::floatRow(index).id;
}

const char* PluginParams::getFloatParamName(int index) noexcept
{
    return LoudnessParamTables::floatRow(index).name;
}

const char* PluginParams::getFloatParamLabel(int index) noexcept
{
    // Float labels and all descriptions come from table functions, not from a row field as ids and
    // names do.
    return LoudnessParamTables::floatLabel(index);
}

const char* PluginParams::getFloatParamDescription(int index) noexcept
{
    return LoudnessParamTables::floatDescription(index);
}

const char* PluginParams::getIntParamId(int index) noexcept
{
    return LoudnessParamTables::intRow(index).id;
}

const char* PluginParams::getIntParamName(int index) noexcept
{
    return LoudnessParamTables::intRow(index).name;
}

const char* PluginParams::getIntParamDescription(int index) noexcept
{
    return LoudnessParamTables::intDescription(index);
}

const char* PluginParams::getBoolParamId(int index) noexcept
{
    return LoudnessParamTables::boolRow(index).id;
}

const char* PluginParams::getBoolParamName(int index) noexcept
{
    return LoudnessParamTables::boolRow(index).name;
}

const char* PluginParams::getBoolParamLabel(int index) noexcept
{
    // Unlike the float label, this one is read straight from the row.
    return LoudnessParamTables::boolRow(index).label;
}

const char* PluginParams::getBoolParamDescription(int index) noexcept
{
    return LoudnessParamTables::boolDescription(index);
}
} // namespace ryx
