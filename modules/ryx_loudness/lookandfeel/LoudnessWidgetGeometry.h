#pragma once

// Where the look and feel puts the parts of each widget: pure functions from a widget's size and
// state to the rectangles, corners and radii that its drawing fills and strokes. The drawing
// overrides of LoudnessLookAndFeel call them, so the geometry can be checked without pixels.
// All sizes are in component pixels; "rounded" means to the nearest integer with halves to even.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace ryx::LoudnessWidgetGeometry
{
/** x rounded to the nearest integer, halves to even (as the drawing rounds its rectangles). */
float roundHalfEven(float x) noexcept;
/** Each of x, y, width and height rounded halves to even. */
juce::Rectangle<float> roundedToPixels(juce::Rectangle<float> r) noexcept;
/** r less `amount` on every side, sizes not below 0. */
juce::Rectangle<float> inset(juce::Rectangle<float> r, float amount) noexcept;

//==================================================================================================
// Buttons.

/** Button texts that name an off value ("off", "byp", "bypass", "out", "disabled", "none", any
    letter case) or are empty. */
bool isOffText(const juce::String& text);
/** The button on-state rule: a toggleable button is on when ticked; any other is on unless its
    text is empty or an off word. */
bool isButtonOn(bool toggleable, bool toggleState, const juce::String& text);

/** The body of a W x H button, toggle panel, editor field or label panel: (0, 0, W - 1, H - 1),
    sizes not below 0. */
juce::Rectangle<float> bodyBounds(int width, int height) noexcept;

/** Which corners of a body are rounded: those where neither meeting edge is connected. */
struct Corners
{
    bool topLeft = true, topRight = true, bottomLeft = true, bottomRight = true;
};
Corners cornersFor(bool connectedLeft, bool connectedRight, bool connectedTop, bool connectedBottom) noexcept;
/** A rounded rectangle path with the given corners rounded. */
juce::Path roundedPath(juce::Rectangle<float> r, float corner, Corners corners = {});

/** The plain look's on indicator: the halo (corner 1) and the bar above the bottom edge. */
std::array<juce::Rectangle<float>, 2> plainOnIndicator(juce::Rectangle<float> body) noexcept;

/** The segmented look's on bar: at the right of a segment joined only vertically, else at the
    bottom. Not drawn unless wider and taller than 1 (`drawn`). The halo is the bar grown by 2
    above and below. */
struct SegmentBar
{
    juce::Rectangle<float> bar, halo;
    bool drawn = false;
};
SegmentBar segmentOnBar(juce::Rectangle<float> body, bool joinedHorizontally, bool joinedVertically) noexcept;

/** The leveler look: body corner r and the inset window V (with its corner k). */
struct LevelerGeometry
{
    float corner = 0.0f;
    juce::Rectangle<float> window;
    float windowCorner = 0.0f;
};
LevelerGeometry leveler(juce::Rectangle<float> body, bool down) noexcept;
/** Height of the leveler caption's font: 0.62 x the window height, limited to 10..18. */
float levelerFontHeight(juce::Rectangle<float> window) noexcept;
/** The leveler caption's area: the window less max(4, 0.06 w) across and max(2, 0.16 h) down. */
juce::Rectangle<float> levelerTextArea(juce::Rectangle<float> window) noexcept;

/** A combo-box body: the bounds rounded (what is handed back to the caller), the body K and the
    two arrow glyph areas (the larger one first). */
struct ComboBodyGeometry
{
    juce::Rectangle<float> bounds, body;
    std::array<juce::Rectangle<float>, 2> arrows;
};
ComboBodyGeometry comboBody(juce::Rectangle<float> bounds, float boxSize) noexcept;

/** The up triangle (apex first) and the down triangle of an arrow glyph area. */
struct ArrowTriangles
{
    std::array<juce::Point<float>, 3> up, down;
};
ArrowTriangles upDownArrows(juce::Rectangle<float> area) noexcept;

/** The text area of a "comboBoxLike" button: (7, 1, W - 30, H - 4) for ordinary sizes. */
juce::Rectangle<float> comboButtonTextArea(int width, int height) noexcept;
/** The standard style's text area (JUCE's layout with the text one pixel to the left and
    symbolic glyphs one pixel lower); empty width when there is no room. */
juce::Rectangle<int> standardButtonTextArea(int width, int height, float fontHeight, bool connectedLeft,
                                            bool connectedRight, bool symbolic) noexcept;

//==================================================================================================
// Toggle buttons and tick boxes.

/** Where a toggle button of height H puts its tick box (side 1.1 x boxSize at x = 6, centred)
    and its text (from x = round(side) + 14). */
struct ToggleLayout
{
    juce::Rectangle<float> tickBox;
    juce::Rectangle<float> text;
};
ToggleLayout toggleLayout(int width, int height, float boxSize) noexcept;
/** The toggle panel's on indicator: halo and bar. */
std::array<juce::Rectangle<float>, 2> toggleOnIndicator(juce::Rectangle<float> body) noexcept;

/** A tick box: box R (rounded), its corner, the well V and its corner, the check mark's area and
    its three points, the glare ellipse and the on bar's halo and bar. */
struct TickBoxGeometry
{
    juce::Rectangle<float> box;
    float corner = 0.0f;
    juce::Rectangle<float> well;
    float wellCorner = 0.0f;
    juce::Rectangle<float> check;
    std::array<juce::Point<float>, 3> checkPoints;
    juce::Rectangle<float> glare;
    std::array<juce::Rectangle<float>, 2> bar;
};
TickBoxGeometry tickBox(float x, float y, float w, float h, bool down) noexcept;

//==================================================================================================
// Linear sliders.

/** A linear slider's groove, track and fill inset for JUCE's slider bounds. Horizontal sliders
    narrower than 21 pixels draw nothing (`drawn` false). */
struct LinearSliderGeometry
{
    bool drawn = false;
    bool vertical = false;
    /** Start and size of the band across the axis (at most 28 pixels). */
    float bandStart = 0.0f, bandSize = 0.0f;
    juce::Rectangle<float> groove, track;
    /** How far a fill stops short of the thumb: 0.28 x the track's thickness, in 1..6. */
    float fillInset = 0.0f;
};
LinearSliderGeometry linearSlider(int x, int y, int width, int height, bool vertical) noexcept;
/** The thumb at track position p. */
juce::Rectangle<float> linearThumb(const LinearSliderGeometry& geometry, float position) noexcept;
/** The fill of a single-value slider from `anchor` to `position`, short of the far end by the
    inset. */
juce::Rectangle<float> singleValueFill(const LinearSliderGeometry& geometry, float position,
                                       float anchor) noexcept;
/** The fill of a two-value slider between its thumbs, within the track, shortened by the inset
    at both ends when long enough; (0, 0, 0, 0) when it misses the track. */
juce::Rectangle<float> twoValueFill(const LinearSliderGeometry& geometry, float minPosition,
                                    float maxPosition) noexcept;

//==================================================================================================
// Rotary sliders.

/** A knob in slider bounds (x, y, width, height) with the look and feel's inset. */
struct KnobGeometry
{
    juce::Rectangle<float> knob;
    float side = 0.0f, radius = 0.0f;
    juce::Point<float> centre;
    /** Ring thickness t. */
    float ring = 0.0f;
    /** Ring outside, ring inside, cap and dimple. */
    juce::Rectangle<float> s1, s2, s3, s4;
    /** Radius, stroke width and angular margin (radians) of the track and value arcs. */
    float arcRadius = 0.0f, arcWidth = 0.0f, arcMargin = 0.0f;
    /** Shadow spread k, drop d and wide spread s. */
    float shadowSpread = 0.0f, shadowDrop = 0.0f, shadowWideSpread = 0.0f;
};
KnobGeometry knob(juce::Rectangle<int> bounds, float knobInset, bool lightScheme) noexcept;
/** The knob square grown by what its two shadows cover; the bare square when it is empty. */
juce::Rectangle<float> knobFootprint(juce::Rectangle<int> bounds, float knobInset, bool lightScheme) noexcept;
/** The pointer's radius, width and angular half-span for a knob and a rotary sweep. */
struct KnobPointer
{
    float radius = 0.0f, width = 0.0f, halfSpan = 0.0f;
};
KnobPointer knobPointer(const KnobGeometry& geometry, float sweep) noexcept;

//==================================================================================================
// Slider layout.

/** The layout of a linear, two-, three-value or inc/dec slider of the given size from JUCE's
    base layout: tracks 80 pixels wide (horizontal) or 24 high (vertical) or less are emptied, the
    text box becomes 90 x 22 (condensed horizontal: 40 x 22 with the track 50 pixels longer to the
    left), then the fixed insets of the style. */
juce::Slider::SliderLayout linearSliderLayout(juce::Slider::SliderLayout base,
                                              juce::Slider::SliderStyle style, int width, int height,
                                              bool condensed) noexcept;
/** The layout of a rotary slider with a text box: up to two passes that trim the slider bounds
    until the knob's footprint (measured by `footprint`) clears the text box. */
juce::Slider::SliderLayout
rotarySliderLayout(juce::Slider::SliderLayout base, juce::Slider::TextEntryBoxPosition position,
                   const std::function<juce::Rectangle<float>(juce::Rectangle<int>)>& footprint);
/** Styles drawn and laid out as rotary knobs. */
bool isRotary(juce::Slider::SliderStyle style) noexcept;

//==================================================================================================
// Labels.

/** The rows of a "multiline" label: equal shares of the text area, as many as fit. */
std::vector<juce::Rectangle<float>> multilineRows(juce::Rectangle<int> area, int lineCount);

//==================================================================================================
// Popup menus and combo boxes.

/** Rows of a combo box's menu. */
constexpr int comboMenuItemHeight = 26;
/** A combo box whose parent is at least this high opens its menu inside the parent. */
constexpr int menuInsideParentMinHeight = 104;

/** The menu panel: margin 2 for a menu window of its own, 0 inside a parent; corner
    min(0.18 h, 7). */
struct MenuPanel
{
    juce::Rectangle<float> panel;
    float corner = 0.0f;
};
MenuPanel menuPanel(int width, int height, bool insideParent) noexcept;

/** The width a shortcut text of n characters reserves: 0 when empty, else 8 n in 40..140. */
int shortcutWidth(int characters) noexcept;

/** A menu row: highlight body and corner, accent halo and bar, the text and shortcut columns,
    the icon and tick areas, the submenu arrow's centre and the separator's y. */
struct MenuItemGeometry
{
    juce::Rectangle<float> highlight;
    float highlightCorner = 0.0f;
    juce::Rectangle<float> accentHalo, accentBar;
    juce::Rectangle<int> text, shortcut;
    juce::Rectangle<float> icon, tick;
    juce::Point<float> arrowCentre;
    float separatorY = 0.0f;
    float separatorStart = 0.0f, separatorEnd = 0.0f;
};
MenuItemGeometry menuItem(juce::Rectangle<int> area, int shortcutCharacters, bool hasSubMenu) noexcept;

/** The bounds of a combo box's label: (2, 1, max(1, w - 20), max(1, h - 2)). */
juce::Rectangle<int> comboTextBounds(int width, int height) noexcept;

//==================================================================================================
// Text editors and group boxes.

/** A themed editor field: body A, gloss G (55 % of the inner height) and the hot ring's
    rectangle with its two widths. */
struct TextEditorGeometry
{
    juce::Rectangle<float> field, inner, gloss, ring;
    static constexpr float wideRing = 2.5f, narrowRing = 1.5f;
};
TextEditorGeometry textEditorField(int width, int height) noexcept;

/** A group box's outline: two title lines (height below 40), one vertical line (width below 40),
    or a rounded frame open at the top for the title. */
struct GroupOutline
{
    enum class Kind
    {
        lines,
        verticalLine,
        frame
    };
    Kind kind = Kind::frame;
    float top = 0.0f, frameWidth = 0.0f, frameHeight = 0.0f, corner = 0.0f;
    float titleX = 0.0f, titleWidth = 0.0f;
    /** Where the title is drawn. */
    juce::Rectangle<int> titleBox;
};
/** `textWidth` is the title's width in the font (ignored when `hasText` is false); `ascent` the
    font's ascent. */
GroupOutline groupOutline(int width, int height, float ascent, bool hasText, float textWidth,
                          juce::Justification position) noexcept;
juce::Path groupOutlinePath(const GroupOutline& outline);
} // namespace ryx::LoudnessWidgetGeometry
