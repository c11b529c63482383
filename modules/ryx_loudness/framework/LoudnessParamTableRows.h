#pragma once

// The table data behind LoudnessParamTables (one definition per table file). Include only from
// the table files and the code that reads them.

#include <ryx_loudness/framework/LoudnessParamTables.h>

namespace ryx
{
struct LoudnessPublication
{
    const LoudnessPublishedSlot* slots;
    int count;
};

extern const LoudnessFloatParamRow kLoudnessFloatParamRows[kPluginParamFloatCount];
extern const LoudnessIntParamRow kLoudnessIntParamRows[kPluginParamIntCount];
extern const LoudnessBoolParamRow kLoudnessBoolParamRows[kPluginParamBoolCount];
extern const LoudnessParamTextOverride kLoudnessParamTextOverrides[];
extern const int kLoudnessParamTextOverrideCount;
extern const LoudnessPublication kLoudnessPublications[3]; // by ProductKind
extern const LoudnessPublishedSlot kLoudnessLateResetOrder[];
extern const int kLoudnessLateResetCount;
} // namespace ryx
