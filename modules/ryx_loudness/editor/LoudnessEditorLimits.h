#pragma once

// The editor's size limits, shared by the editor and by the host-state restore (a stored size
// outside them is not applied).

namespace ryx::LoudnessEditorLimits
{
/** Smallest editor, in logical pixels (also the size a scale change resets to). */
constexpr int minWidth = 1024;
constexpr int minHeight = 576;

/** Smallest editor while it holds the self-test window ("--unit-tests"). */
constexpr int unitTestMinWidth = 240;
constexpr int unitTestMinHeight = 120;

/** The gain product's mini mode: a fixed size. */
constexpr int miniWidth = 200;
constexpr int miniHeight = 180;
} // namespace ryx::LoudnessEditorLimits
