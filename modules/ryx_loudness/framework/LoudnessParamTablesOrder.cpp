/*
 * Fixes the sequence in which each loudness product publishes its slots, and the sequence in which
 * the second part of a general reset writes them. The lists name slots only by kind and index;
 * texts, ranges, defaults and flags belong to the table rows. A slot's place in a publication list
 * decides its host parameter index, so inserting or removing an entry renumbers everything behind
 * it, while an entry appended after the closing {I, 46} leaves the others as they are. The reset
 * list is walked by resetParams in LoudnessParams.cpp, which also uses it to keep these slots out
 * of its earlier pass.
 */
#include "LoudnessParamTableRows.h"

#include <iterator>

namespace ryx
{
namespace
{
// The three kinds number their slots independently, so {I, 0}, {F, 0} and {B, 0} are three
// different slots and an index means nothing without its letter.
constexpr PluginParamKind F = PLUGIN_PARAM_KIND_FLOAT;
constexpr PluginParamKind I = PLUGIN_PARAM_KIND_INT;
constexpr PluginParamKind B = PLUGIN_PARAM_KIND_BOOL;
// Equals none of the three real kinds and is paired with index -1, which must not be used to
// address an array. LateResetSet has no case for it and so skips the entry, while resetParams
// casts the kind to int and handles it in its default branch.
constexpr PluginParamKind X = static_cast<PluginParamKind>(-1); // clear the parameter context
} // namespace

// clang-format off
// Publication order of the gain product; slots flagged plug-in only are left out of the
// standalone program.
const LoudnessPublishedSlot kLoudnessGainPublication[] = {
    {I, 0}, {I, 2}, {I, 3}, {I, 13}, {I, 21}, {I, 22}, {I, 23}, {I, 36},
    {I, 25}, {I, 9}, {I, 10}, {I, 24}, {I, 38}, {I, 39}, {I, 12}, {I, 31},
    {I, 32}, {I, 69}, {I, 33}, {I, 34}, {I, 35}, {I, 41}, {I, 40}, {I, 44},
    {I, 45}, {I, 42}, {I, 43}, {I, 16}, {F, 12}, {F, 13}, {F, 14}, {F, 15},
    {F, 16}, {F, 50}, {F, 51}, {F, 52}, {F, 53}, {F, 54}, {F, 55}, {F, 56},
    {F, 57}, {F, 58}, {F, 59}, {F, 60}, {F, 61}, {F, 89}, {F, 69}, {F, 70},
    {F, 71}, {F, 90}, {F, 91}, {F, 92}, {F, 93}, {F, 94}, {F, 95}, {F, 88},
    {F, 8}, {F, 0}, {F, 1}, {F, 2}, {F, 3}, {F, 62}, {F, 63}, {F, 103},
    {F, 104}, {F, 105}, {F, 96}, {F, 142}, {F, 143}, {F, 18}, {F, 24}, {F, 144},
    {F, 76}, {F, 77}, {F, 78}, {F, 101}, {F, 102}, {F, 79}, {F, 80}, {F, 146},
    {F, 81}, {F, 82}, {F, 100}, {F, 72}, {F, 73}, {F, 74}, {F, 75}, {F, 83},
    {F, 4}, {F, 5}, {F, 6}, {F, 7}, {F, 38}, {F, 39}, {F, 195}, {B, 3},
    {B, 66}, {B, 7}, {B, 15}, {B, 16}, {B, 33}, {B, 8}, {B, 17}, {B, 18},
    {B, 83}, {B, 2}, {B, 19}, {B, 22}, {B, 23}, {B, 24}, {B, 25}, {B, 26},
    {B, 27}, {B, 28}, {B, 29}, {B, 30}, {B, 35}, {B, 36}, {B, 4}, {B, 5},
    {B, 6}, {B, 1}, {B, 13}, {B, 61}, {B, 65}, {B, 64}, {I, 46},
};
// Publication order of the contour product; slots flagged plug-in only are left out of the
// standalone program.
const LoudnessPublishedSlot kLoudnessContourPublication[] = {
    {I, 0}, {I, 2}, {I, 3}, {I, 13}, {I, 21}, {I, 22}, {I, 23}, {I, 36},
    {I, 25}, {I, 9}, {I, 10}, {I, 24}, {I, 38}, {I, 39}, {I, 12}, {I, 31},
    {I, 32}, {I, 69}, {I, 33}, {I, 34}, {I, 35}, {I, 41}, {I, 37}, {I, 42},
    {I, 43}, {I, 16}, {F, 12}, {F, 13}, {F, 14}, {F, 15}, {F, 16}, {F, 50},
    {F, 51}, {F, 52}, {F, 53}, {F, 54}, {F, 55}, {F, 56}, {F, 57}, {F, 58},
    {F, 59}, {F, 60}, {F, 61}, {F, 89}, {F, 69}, {F, 70}, {F, 71}, {F, 90},
    {F, 91}, {F, 92}, {F, 93}, {F, 94}, {F, 95}, {F, 88}, {F, 8}, {F, 0},
    {F, 1}, {F, 2}, {F, 3}, {F, 62}, {F, 63}, {F, 103}, {F, 104}, {F, 105},
    {F, 96}, {F, 142}, {F, 143}, {F, 18}, {F, 24}, {F, 145}, {F, 146}, {F, 81},
    {F, 82}, {F, 100}, {F, 72}, {F, 73}, {F, 74}, {F, 75}, {F, 83}, {F, 4},
    {F, 5}, {F, 6}, {F, 7}, {F, 38}, {F, 39}, {F, 195}, {B, 3}, {B, 66},
    {B, 7}, {B, 15}, {B, 16}, {B, 33}, {B, 17}, {B, 18}, {B, 83}, {B, 2},
    {B, 19}, {B, 22}, {B, 23}, {B, 24}, {B, 25}, {B, 26}, {B, 27}, {B, 28},
    {B, 29}, {B, 30}, {B, 35}, {B, 36}, {B, 4}, {B, 5}, {B, 6}, {B, 1},
    {B, 13}, {B, 60}, {B, 65}, {B, 64}, {I, 46},
};
// Publication order of the limiter product; slots flagged plug-in only are left out of the
// standalone program.
const LoudnessPublishedSlot kLoudnessLimiterPublication[] = {
    {I, 0}, {I, 2}, {I, 3}, {I, 13}, {I, 21}, {I, 22}, {I, 23}, {I, 25},
    {I, 9}, {I, 10}, {I, 24}, {I, 38}, {I, 39}, {I, 12}, {I, 5}, {I, 6},
    {I, 1}, {I, 70}, {I, 28}, {I, 16}, {F, 12}, {F, 13}, {F, 14}, {F, 15},
    {F, 16}, {F, 50}, {F, 51}, {F, 52}, {F, 53}, {F, 54}, {F, 55}, {F, 56},
    {F, 57}, {F, 58}, {F, 59}, {F, 60}, {F, 61}, {F, 89}, {F, 69}, {F, 70},
    {F, 71}, {F, 90}, {F, 91}, {F, 92}, {F, 93}, {F, 94}, {F, 95}, {F, 88},
    {F, 8}, {F, 0}, {F, 1}, {F, 2}, {F, 3}, {F, 62}, {F, 63}, {F, 103},
    {F, 104}, {F, 105}, {F, 96}, {F, 64}, {F, 65}, {F, 66}, {F, 67}, {F, 23},
    {F, 24}, {F, 25}, {F, 26}, {F, 27}, {F, 28}, {F, 41}, {F, 46}, {F, 47},
    {F, 48}, {F, 49}, {F, 110}, {F, 111}, {F, 112}, {F, 113}, {F, 114}, {F, 115},
    {F, 116}, {F, 117}, {F, 118}, {F, 119}, {F, 120}, {F, 121}, {F, 122}, {F, 123},
    {F, 124}, {F, 125}, {F, 126}, {F, 127}, {F, 128}, {F, 129}, {F, 130}, {F, 131},
    {F, 132}, {F, 133}, {F, 197}, {F, 196}, {F, 100}, {F, 72}, {F, 73}, {F, 74},
    {F, 75}, {F, 83}, {F, 4}, {F, 5}, {F, 6}, {F, 7}, {F, 134}, {F, 135},
    {F, 136}, {F, 137}, {F, 38}, {F, 39}, {F, 195}, {B, 3}, {B, 66}, {B, 7},
    {B, 15}, {B, 16}, {B, 33}, {B, 2}, {B, 19}, {B, 22}, {B, 23}, {B, 24},
    {B, 25}, {B, 26}, {B, 27}, {B, 28}, {B, 29}, {B, 30}, {B, 35}, {B, 36},
    {B, 20}, {B, 10}, {B, 82}, {B, 59}, {B, 9}, {B, 0}, {B, 84}, {B, 41},
    {B, 42}, {B, 43}, {B, 44}, {B, 45}, {B, 46}, {B, 47}, {B, 48}, {B, 49},
    {B, 50}, {B, 51}, {B, 52}, {B, 53}, {B, 54}, {B, 55}, {B, 56}, {B, 57},
    {B, 58}, {B, 4}, {B, 5}, {B, 6}, {B, 1}, {I, 46},
};
// The rows follow the bit positions of LoudnessProductMask: gain 0, contour 1, limiter 2. The
// three lists differ in length and order, so a slot's position holds for one product only: {I, 16}
// is entry 27 for gain, 25 for contour and 19 for limiter, counted from 0. Leaving out the plug-in
// only slots shifts later positions again in a standalone program. Each count is taken from its
// array by std::size, so editing a list needs no change here.
const LoudnessPublication kLoudnessPublications[3] = {
    {kLoudnessGainPublication, static_cast<int>(std::size(kLoudnessGainPublication))},
    {kLoudnessContourPublication, static_cast<int>(std::size(kLoudnessContourPublication))},
    {kLoudnessLimiterPublication, static_cast<int>(std::size(kLoudnessLimiterPublication))},
};

// Second part of the general reset group, in the order in which it is written.
const LoudnessPublishedSlot kLoudnessLateResetOrder[] = {
    {F, 12}, {F, 13}, {F, 14}, {F, 15}, {F, 16}, {I, 34}, {I, 35}, {I, 2},
    {I, 3}, {I, 13}, {I, 36}, {F, 50}, {F, 51}, {F, 52}, {F, 53}, {F, 54},
    {F, 55}, {F, 56}, {F, 57}, {F, 58}, {F, 59}, {F, 60}, {F, 61}, {F, 76},
    {F, 77}, {F, 78}, {F, 74}, {F, 75}, {F, 72}, {F, 73}, {F, 100}, {F, 195},
    {F, 83}, {F, 154}, {F, 155}, {F, 156}, {F, 157}, {F, 158}, {F, 159}, {F, 160},
    {F, 103}, {F, 142}, {F, 143}, {F, 146}, {F, 144}, {F, 145}, {F, 104}, {F, 105},
    {F, 62}, {F, 63}, {F, 64}, {F, 65}, {F, 66}, {F, 67}, {F, 68}, {F, 89},
    {F, 88}, {F, 69}, {F, 70}, {F, 71}, {F, 90}, {F, 91}, {F, 92}, {F, 93},
    {F, 94}, {F, 95}, {B, 0}, {B, 2}, {B, 3}, {B, 4}, {B, 5}, {B, 6},
    {B, 33}, {B, 7}, {B, 8}, {B, 85}, {I, 71}, {B, 34}, {B, 66}, {B, 37},
    {X, -1}, {B, 59}, {B, 60}, {B, 61}, {B, 64}, {B, 65}, {B, 63},
};
// Counts the marker as well as the slots: 87 entries, of which 86 name a slot. A loop up to this
// count therefore has to deal with the marker's kind before it uses the index.
const int kLoudnessLateResetCount = static_cast<int>(std::size(kLoudnessLateResetOrder));
// clang-format on
} // namespace ryx
