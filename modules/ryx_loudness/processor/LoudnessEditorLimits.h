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

/** Largest editor size a saved state may restore, in logical pixels. The editor itself has no
    largest size; a stored one beyond this comes from damaged data (an editor that large could
    not get its window or its render targets). */
constexpr int maxStoredWidth = 16384;
constexpr int maxStoredHeight = 16384;

/** Whether a stored editor width or height may be applied: within the normal editor's smallest
    size and the largest stored size. Otherwise the processor keeps its current one. */
constexpr bool isApplicableStoredWidth(int width) noexcept
{
    return width >= minWidth && width <= maxStoredWidth;
}
constexpr bool isApplicableStoredHeight(int height) noexcept
{
    return height >= minHeight && height <= maxStoredHeight;
}

/** The gain product's mini mode: a fixed size. */
constexpr int miniWidth = 200;
constexpr int miniHeight = 180;
} // namespace ryx::LoudnessEditorLimits
