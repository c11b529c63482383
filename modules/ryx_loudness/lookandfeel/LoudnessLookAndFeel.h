#pragma once

// The GUI's look and feel: one instance per colour role, owned by the LoudnessLookAndFeelManager.
// Its whole colour scheme is derived from the manager's four effective theme colours: the normal
// colour is the background, the output colour the foreground (text, outlines, fills) and the
// colour of the instance's own role the accent (thumbs, highlights, tab accents).
//
// The drawing overrides live in files of their own beside this one (LoudnessLookAndFeelTabs.cpp,
// LoudnessLookAndFeelWindows.cpp, ...); they read the members below and use the shared helpers.
// Drawing takes no locks.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ryx
{
class LoudnessLookAndFeelManager;

class LoudnessLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Starts from LookAndFeel_V4's default scheme and derives the scheme at once. The manager
        must outlive the instance. */
    LoudnessLookAndFeel(LoudnessLookAndFeelManager* manager, int role);
    ~LoudnessLookAndFeel() override;

    /** Derives every colour member, the LookAndFeel_V4 colour scheme and the overridden colour
        ids from the manager's current effective colours, then increments the change counter.
        Repaints nothing. Message thread. */
    void updateColourScheme();

    //==============================================================================================
    // State the drawing reads.

    /** Side of the square arrow box of combo-box-like bodies; a toggle's tick box is 1.1 x it. */
    float boxSize = 14.0f;
    /** Factor applied to every texture overlay opacity. */
    float textureOpacity = 0.48f;
    /** Margin by which a rotary slider reduces its bounds on every side before fitting its knob. */
    float knobInset = 6.0f;
    /** Inner glows of slider tracks, fills and thumbs and of the rotary value arc. */
    bool glowEnabled = true;

    LoudnessLookAndFeelManager* getManager() const noexcept { return manager; }
    int getRole() const noexcept { return role; }
    /** Derivations so far; components keep the value they have seen in "changeCounter". */
    int getChangeCounter() const noexcept { return changeCounter; }
    /** The HSB brightness of the effective normal colour is at least 0.5. */
    bool isLightScheme() const noexcept { return lightScheme; }
    juce::Colour getRoleColour() const noexcept { return roleColour; }
    juce::Colour getSourceColour() const noexcept { return sourceColour; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getForegroundColour() const noexcept { return foregroundColour; }

    //==============================================================================================
    // Shared drawing helpers.

    /** Moves a colour toward the background: light scheme c.brighter(amount x 0.74), dark scheme
        c.darker(amount x 0.7); alpha unchanged. */
    juce::Colour recede(juce::Colour c, float amount) const;
    /** Moves a colour away from the background: light scheme c.darker(amount x 0.48), dark
        scheme c.brighter(amount x 0.55); alpha unchanged. */
    juce::Colour standOut(juce::Colour c, float amount) const;
    /** A soft shadow around `r`: `steps` stacked rounded rectangles from the outermost (`spread`
        beyond r, transparent) to r itself (0.8 x the colour's alpha), alpha falling with the
        square of the distance, all moved by `offset`. Nothing for an empty r, a spread <= 0 or
        fewer than one step; one step draws the one inner ring. */
    static void drawRoundedShadow(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize,
                                  juce::Colour colour, juce::Point<float> offset, float spread, int steps);

    //==============================================================================================
    // Fonts.
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;

    //==============================================================================================
    // Tab bars (LoudnessLookAndFeelTabs.cpp).

    /** Geometry of a tab bar's tray; see trayGeometry. */
    struct TrayGeometry
    {
        /** The tray, reaching one pixel further toward the content. */
        juce::Rectangle<int> tray;
        /** The inner tray; drawn only when both sizes exceed 4. */
        juce::Rectangle<int> inner;
        /** The two one-pixel lines of the edge toward the content, in drawing order. */
        struct EdgeLine
        {
            juce::Rectangle<int> area;
            bool white;
            float lightAlpha, darkAlpha;
        };
        std::array<EdgeLine, 2> edge;
    };
    /** The tray of a bar of width x height with the given JUCE orientation (0 top, 1 bottom,
        2 left, 3 right). */
    static TrayGeometry trayGeometry(int width, int height, int orientation);
    /** The body of a tab: the active area less 2 on the left and right and 2 (vertical bars) or
        3 at the top and bottom, less one more pixel on the side facing the content. */
    static juce::Rectangle<int> tabBodyBounds(juce::Rectangle<int> activeArea, int orientation);
    /** The current tab's marker bar on the side facing the content of a body. */
    static juce::Rectangle<int> tabMarkerBounds(juce::Rectangle<int> body, int orientation);

    int getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth) override;
    juce::Rectangle<int> getTabButtonExtraComponentBounds(const juce::TabBarButton& button,
                                                          juce::Rectangle<int>& textArea,
                                                          juce::Component& extraComp) override;
    void drawTabbedButtonBarBackground(juce::TabbedButtonBar& bar, juce::Graphics& g) override;
    void drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                       bool isMouseDown) override;

    //==============================================================================================
    // Window chrome and tooltips (LoudnessLookAndFeelWindows.cpp).
    void drawResizableWindowBorder(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                   juce::ResizableWindow& window) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    //==============================================================================================
    // Buttons, toggle buttons and tick boxes (LoudnessLookAndFeelButtons.cpp). Components read
    // as "themed", "comboBoxLike", "highlight", "symbolic", "noshadow",
    // "levelerCompensationAction" and "levelerCompensationActionActive" (absent: false).

    /** Unthemed buttons: LookAndFeel_V4's body. Themed ones in the combo box look
        ("comboBoxLike"), the leveler look ("levelerCompensationAction"), the segmented look
        (toggleable and connected) or the plain look, chosen in that order. */
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    /** The body of combo boxes and combo-box-like buttons with its arrows. Rounds `bounds` to
        whole pixels in place. */
    void drawComboBoxBody(juce::Graphics& g, juce::Rectangle<float>& bounds, juce::Colour colour,
                          bool enabled, bool hot, bool down, bool highlight);
    /** The soft shadow under slider grooves, thumbs, editors and leveler keys; nothing for an
        empty area. */
    void drawButtonShadow(juce::Graphics& g, juce::Component& component, juce::Rectangle<float> area);
    /** Text in the combo box, leveler or standard style matching the body's look. */
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    /** A raised panel (unless "noshadow"), the tick box at x = 6 and the text beside it. */
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
    /** A small raised box with an inset well that lights up and carries a check mark when
        ticked. The enabled state comes from `isEnabled`, "highlight", hover and focus from
        `component`. */
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool highlighted, bool down) override;

    //==============================================================================================
    // Sliders, their layout and value box (LoudnessLookAndFeelSliders.cpp).

    /** Groove, track, fill and thumbs; three-value styles as LookAndFeel_V4 draws them. A
        slider with "minRelative" fills from its range minimum. */
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    /** A knob with shadow, ring, track and value arcs, cap, pointer and dimple. */
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    /** The knob square of `bounds` grown by its shadows (the bare square when empty). */
    juce::Rectangle<float> getKnobFootprint(juce::Rectangle<int> bounds) const;
    /** Knobs trimmed clear of their text box; linear tracks with fixed insets and a 90 x 22 text
        box (40 x 22 and a track 50 pixels longer with "condensed"). */
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
    /** JUCE's value box, centred, in the 13-pixel font, themed in this instance's role. */
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    /** Where drawGroupComponentOutline draws the group's title, in the group's coordinates
        (empty without a title). */
    juce::Rectangle<int> getGroupTitleBox(juce::GroupComponent& group);
    /** JUCE's column, with the sort arrow in the header's text colour (JUCE draws it black). */
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                               const juce::String& columnName, int columnId, int width, int height,
                               bool isMouseOver, bool isMouseDown, int columnFlags) override;

    /** A soft glow inside `shape`: three strokes of it moved by `offset`, clipped to the shape. */
    static void drawInnerGlow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius,
                              juce::Point<float> offset);
    /** The elliptical counterpart of drawRoundedShadow. */
    static void drawEllipseShadow(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                                  juce::Point<float> offset, float spread, int steps);
    /** Three widening strokes around a stroked path; nothing for an amount <= 0. */
    static void drawStrokeGlow(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke,
                               juce::Colour colour, float amount);

    //==============================================================================================
    // Labels, text editors and group boxes (LoudnessLookAndFeelTextAndGroups.cpp).

    /** Themed labels: a recessed panel (unless "noshadow"), a focus ring and the text, line by
        line with "multiline"; other labels as LookAndFeel_V2 draws them. */
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    /** A recessed field with gloss; "flat" editors get the plain fill. */
    void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                  juce::TextEditor& editor) override;
    /** The engraved edge and, while hot, the ring in the role colour; "flat": a plain rectangle. */
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    /** A frame with a gap for the title, or lines for low or narrow boxes. */
    void drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                   const juce::Justification& position, juce::GroupComponent& group) override;

    //==============================================================================================
    // Popup menus and combo boxes (LoudnessLookAndFeelMenus.cpp).
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    /** Rows 26 pixels high; the menu opens inside the box's parent when it is 104 pixels high
        or more. */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box,
                                             juce::Label& label) override;

private:
    /** Colours and state one linear slider call shares among its painters. */
    struct SliderPaint
    {
        juce::Colour base, accent, role;
        float opacity = 1.0f;
        bool highlighted = false, enabled = true;
    };
    SliderPaint sliderPaint(juce::Slider& slider, bool highlighted) const;
    void drawSliderGroove(juce::Graphics& g, juce::Slider& slider, const SliderPaint& p,
                          juce::Rectangle<float> r);
    void drawSliderTrack(juce::Graphics& g, const SliderPaint& p, juce::Rectangle<float> r);
    void drawSliderFill(juce::Graphics& g, const SliderPaint& p, juce::Rectangle<float> track,
                        juce::Rectangle<float> fill);
    void drawSliderThumb(juce::Graphics& g, juce::Slider& slider, const SliderPaint& p,
                         juce::Rectangle<float> t);
    void paintMenuBackground(juce::Graphics& g, int width, int height, bool insideParent);
    void drawPlainButton(juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
    void drawSegmentedButton(juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
    void drawLevelerButton(juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
    void drawLevelerText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down);
    void drawStandardButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down);
    /** The three outlines of an engraved edge: `r` (corner `corner`) in `outer`, the rectangle one
        pixel inside it (corner `innerCorner`) in `inner`, and that one a pixel lower in `lower`. */
    static void drawEngravedEdge(juce::Graphics& g, juce::Rectangle<float> r, float corner, float innerCorner,
                                 juce::Colour outer, juce::Colour inner, juce::Colour lower);
    /** A gloss over `r` (corner `corner`), clipped to it: white at `alpha` fading to nothing at
        its bottom. */
    static void drawGloss(juce::Graphics& g, juce::Rectangle<float> r, float corner, float alpha);
    /** Clipped to `clip`: the Background texture over `area` (the texture overlay of the widgets). */
    void drawTextureOverlay(juce::Graphics& g, const juce::Path& clip, juce::Rectangle<float> area,
                            float opacity, int kind = 0) const;
    void createTabTextLayout(juce::TabBarButton& button, float maxWidth, juce::Colour colour,
                             juce::TextLayout& layout);
    juce::TextLayout layoutTooltipText(const juce::String& text, juce::Colour colour, float maxWidth);

    LoudnessLookAndFeelManager* manager;
    int role;
    int changeCounter = 0;
    bool lightScheme = false;
    juce::Colour roleColour;
    juce::Colour sourceColour;
    juce::Colour backgroundColour;
    juce::Colour foregroundColour;

    JUCE_DECLARE_NON_COPYABLE(LoudnessLookAndFeel)
};

/** The up and down triangles of a combo box's arrows in three passes that end in arrowColour:
    each pass fills both triangles, the earlier ones moving toward the background (further by
    `fade` every pass) to deepen the anti-aliased edges. */
void drawUpDownArrows(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour arrowColour,
                      juce::Colour backgroundColour, float fade);
} // namespace ryx
