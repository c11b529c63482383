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

private:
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
} // namespace ryx
