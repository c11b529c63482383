// Popup menus and combo boxes: the softly shadowed menu panel, menu rows with their highlight,
// accent bar, tick, shortcut and submenu arrow, and combo boxes with their themed label and menu
// options.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelDrawing.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <algorithm>

namespace ryx
{
namespace
{
namespace menusgeometry = LoudnessWidgetGeometry;

namespace menusdraw = LoudnessLookAndFeelDrawing;

/** The alpha byte scaled by `factor`, rounded and capped at 255. */
juce::Colour menusScaledAlpha(juce::Colour c, float factor)
{
    // An alpha of 128 with factor 0.6 gives 76.8 and so 77. The cap matters for factors above 1:
    // 200 with 1.5 is 300, which the cast to a byte would wrap to 44.
    return c.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(c.getAlpha() * factor))));
}
} // namespace

void LoudnessLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    paintMenuBackground(g, width, height, false);
}

void LoudnessLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                             const juce::PopupMenu::Options& options)
{
    // A parent component in the options means the menu is painted within that component, so the
    // background is filled solid and has no shadow.
    paintMenuBackground(g, width, height, options.getParentComponent() != nullptr);
}

// Paints from back to front: backdrop or shadow, gradient body, texture overlay, then the engraved
// edge on top. The menuPanel geometry supplies the rectangle and corner that all these layers
// share, so they stay aligned.
void LoudnessLookAndFeel::paintMenuBackground(juce::Graphics& g, int width, int height, bool insideParent)
{
    const bool light = lightScheme;
    const auto panel = menusgeometry::menuPanel(width, height, insideParent);
    const auto r = panel.panel;
    const float corner = panel.corner;
    if (insideParent)
    {
        // Fills the whole component, so whatever the rounded panel leaves uncovered shows a plain
        // colour close to the panel's.
        g.fillAll(backgroundColour.brighter(light ? 0.2f : 0.04f));
    }
    else
    {
        const juce::Colour shadow = menusdraw::black(light ? 0.18f : 0.6f);
        // Two shadows are stacked: a wide, faint one without offset, then a tighter, stronger one
        // dropped by about 2 px. On a dark scheme the first has alpha 0.6 x 0.55 = 0.33 and the
        // second 0.6.
        drawRoundedShadow(g, r, corner, shadow.withMultipliedAlpha(0.55f), {}, light ? 11.0f : 9.0f, 6);
        drawRoundedShadow(g, r, corner, shadow, {0.0f, light ? 2.0f : 2.5f}, light ? 10.0f : 8.0f, 7);
    }

    const juce::Colour base =
        backgroundColour.brighter(light ? 0.24f : 0.05f).interpolatedWith(roleColour, 0.02f);
    // The gradient is radial, with its centre near the top left at 20 % of the width and 10 % of
    // the height. A panel of 200 x 300 at the origin puts it at (40, 30), and the darkest tone
    // lands on the bottom right corner.
    juce::ColourGradient gradient(light ? base.brighter(0.03f) : standOut(base, 0.1f),
                                  {r.getX() + 0.2f * r.getWidth(), r.getY() + 0.1f * r.getHeight()},
                                  light ? base.darker(0.14f) : recede(base, 0.35f), r.getBottomRight(), true);
    // The middle stop has to be added before setGradientFill, because the graphics context takes
    // its own copy of the gradient.
    gradient.addColour(0.55, light ? base.darker(0.06f) : recede(base, 0.18f));
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(r, corner);
    drawTextureOverlay(g, menusgeometry::roundedPath(r, corner), r, (light ? 0.08f : 0.12f) * textureOpacity);

    // The second corner radius is one smaller than the panel's but at least 1, so a panel with
    // square corners passes 1 and not -1.
    drawEngravedEdge(g, r, corner, std::max(corner - 1.0f, 1.0f), menusdraw::black(light ? 0.12f : 0.42f),
                     menusdraw::black(light ? 0.1f : 0.28f), menusdraw::white(light ? 0.12f : 0.06f));
}

void LoudnessLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    const bool light = lightScheme;
    // The layout gets the shortcut's length in characters, not its measured width, so
    // drawFittedText may have to squeeze a wide shortcut into its area.
    const auto m = menusgeometry::menuItem(area, shortcutKeyText.length(), hasSubMenu);
    if (isSeparator)
    {
        // A dark line with a light one 1 px below it reads as a groove. A separator returns here,
        // so text, tick and arrow are skipped.
        g.setColour(menusdraw::black(light ? 0.1f : 0.35f));
        g.drawLine(m.separatorStart, m.separatorY, m.separatorEnd, m.separatorY, 1.0f);
        g.setColour(menusdraw::white(light ? 0.1f : 0.05f));
        g.drawLine(m.separatorStart, m.separatorY + 1.0f, m.separatorEnd, m.separatorY + 1.0f, 1.0f);
        return;
    }

    if (isHighlighted)
    {
        const auto h = m.highlight;
        const float c = m.highlightCorner;
        juce::Colour base = backgroundColour.brighter(light ? 0.22f : 0.06f)
                                .interpolatedWith(roleColour, light ? 0.08f : 0.1f);
        if (!isActive)
            base = menusScaledAlpha(base, 0.6f);
        juce::ColourGradient gradient(light ? base.brighter(0.03f) : standOut(base, 0.1f),
                                      {h.getX() + 0.2f * h.getWidth(), h.getY() + 0.1f * h.getHeight()},
                                      light ? base.darker(0.14f) : recede(base, 0.34f), h.getBottomRight(),
                                      true);
        gradient.addColour(0.55, light ? base.darker(0.06f) : recede(base, 0.18f));
        g.setGradientFill(gradient);
        g.fillRoundedRectangle(h, c);
        // The same path serves the overlay and the outline, which keeps both on the edge of the
        // highlight.
        const juce::Path body = menusgeometry::roundedPath(h, c);
        drawTextureOverlay(g, body, h, (light ? 0.07f : 0.11f) * textureOpacity);
        g.setColour(menusdraw::black(light ? 0.1f : 0.28f));
        g.strokePath(body, juce::PathStrokeType(1.0f));
        if (isActive)
        {
            // Only an item that can be chosen gets the accent bar. The fainter halo goes first so
            // that the bar lies on top of it.
            const juce::Colour bar = light ? roleColour.darker(0.15f) : roleColour;
            g.setColour(bar.withAlpha(0.35f));
            g.fillRoundedRectangle(m.accentHalo, 1.0f);
            g.setColour(bar.withAlpha(0.8f));
            g.fillRoundedRectangle(m.accentBar, 1.0f);
        }
    }

    juce::Colour tc = textColour != nullptr ? *textColour : foregroundColour;
    // An inactive item scales the alpha it was given, so 255 becomes 115. An active one replaces
    // it, so any transparency in textColour is dropped in favour of 1 or 0.86.
    tc = !isActive ? menusScaledAlpha(tc, 0.45f) : tc.withAlpha(isHighlighted ? 1.0f : 0.86f);

    if (icon != nullptr)
    {
        // The icon and the tick exclude each other: a ticked item that has an icon shows just the
        // icon.
        icon->drawWithin(g, m.icon, juce::RectanglePlacement::centred, 1.0f);
    }
    else if (isTicked)
    {
        const auto b = m.tick;
        juce::Path mark;
        // The tick is one stroke through three points given as fractions of its box. In a 10 x 10
        // box they are (1.8, 5), (4.2, 7.8) and (8.6, 2.2).
        mark.startNewSubPath(b.getX() + 0.18f * b.getWidth(), b.getY() + 0.5f * b.getHeight());
        mark.lineTo(b.getX() + 0.42f * b.getWidth(), b.getY() + 0.78f * b.getHeight());
        mark.lineTo(b.getX() + 0.86f * b.getWidth(), b.getY() + 0.22f * b.getHeight());
        const juce::Colour colour =
            isActive ? foregroundColour.interpolatedWith(roleColour, 0.25f) : foregroundColour;
        g.setColour(colour.withAlpha(0.95f));
        g.strokePath(mark,
                     juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setFont(getPopupMenuFont());
    g.setColour(tc);
    g.drawFittedText(text, m.text, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // withAlpha replaces the alpha of tc, so the fade for inactive items does not multiply
        // with this one; the shortcut ends at 0.35.
        g.setColour(tc.withAlpha(isActive ? (isHighlighted ? 0.85f : 0.65f) : 0.35f));
        g.drawFittedText(shortcutKeyText, m.shortcut, juce::Justification::centredRight, 1);
    }
    if (hasSubMenu)
    {
        const auto c = m.arrowCentre;
        juce::Path arrow;
        // Points right, 5 px wide and 6 px high, around the centre from the layout.
        arrow.addTriangle(c.x - 2.5f, c.y - 3.0f, c.x + 2.5f, c.y, c.x - 2.5f, c.y + 3.0f);
        g.setColour(tc.withAlpha(isActive ? (isHighlighted ? 0.9f : 0.7f) : 0.35f));
        g.fillPath(arrow);
    }
}

//==================================================================================================

void LoudnessLookAndFeel::drawComboBox(juce::Graphics& g, int /*width*/, int /*height*/, bool isButtonDown,
                                       int /*buttonX*/, int /*buttonY*/, int /*buttonW*/, int /*buttonH*/,
                                       juce::ComboBox& box)
{
    // Measured from the box itself; the size and button arguments are not used.
    juce::Rectangle<float> bounds(0.0f, 0.0f, static_cast<float>(box.getWidth()),
                                  static_cast<float>(box.getHeight()));
    const bool enabled = box.isEnabled();
    // isMouseOver(true) counts child components too. The text label covers part of the box, and
    // without the flag the hover look would vanish while the pointer is over it. A disabled box
    // has no hover look.
    drawComboBoxBody(g, bounds, box.findColour(juce::ComboBox::backgroundColourId), enabled,
                     enabled && (box.isMouseOver(true) || isButtonDown), isButtonDown,
                     box.getProperties()["highlight"]);
}

juce::Font LoudnessLookAndFeel::getComboBoxFont(juce::ComboBox& /*box*/)
{
    return manager->getFont(13.0f);
}

// The label is handed to the combo box, which owns it from then on. The highlight property is read
// just once, at creation, so setting it on the box later does not reach this label.
juce::Label* LoudnessLookAndFeel::createComboBoxTextBox(juce::ComboBox& box)
{
    auto* label = new juce::Label({}, {});
    label->setJustificationType(juce::Justification::centredLeft);
    label->setFont(manager->getFont(13.0f));
    manager->applyLookAndFeel(role, label);
    label->getProperties().set("themed", true);
    label->getProperties().set("noshadow", true);
    if (static_cast<bool>(box.getProperties()["highlight"]))
        label->getProperties().set("highlight", true);
    return label;
}

// The box's own justification wins over the centredLeft that createComboBoxTextBox gives the
// label.
void LoudnessLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    if (label.getJustificationType() != box.getJustificationType())
        label.setJustificationType(box.getJustificationType());
    label.setFont(getComboBoxFont(box));
    label.setBounds(menusgeometry::comboTextBounds(box.getWidth(), box.getHeight()));
}

juce::PopupMenu::Options LoudnessLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                             juce::Label& label)
{
    // The options object is a value and every with... call returns a changed copy, so each result
    // has to be assigned or returned to take effect.
    auto options = LookAndFeel_V2::getOptionsForComboBoxPopupMenu(box, label);
    label.setFont(manager->getFont(13.0f));
    label.getProperties().set("themed", true);
    options = options.withStandardItemHeight(menusgeometry::comboMenuItemHeight);
    // The menu opens within the parent only if that is tall enough;
    // drawPopupMenuBackgroundWithOptions then sees the parent and leaves out the shadow. Otherwise
    // the options keep what the base class chose.
    if (auto* parent = box.getParentComponent();
        parent != nullptr && parent->getHeight() >= menusgeometry::menuInsideParentMinHeight)
        options = options.withParentComponent(parent);
    // JUCE reserves id 0 for no item, so this replaces the base class's request to keep the
    // selected item in view.
    return options.withItemThatMustBeVisible(0);
}

void LoudnessLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box,
                                                              juce::Label& label)
{
    // Reads the look and feel's own colour, so a text colour set on the box itself is not used
    // here.
    g.setColour(findColour(juce::ComboBox::textColourId));
    g.setFont(label.getLookAndFeel().getLabelFont(label));
    // The label's bounds are in the box's coordinates, which are also those of g. Its border is
    // taken off and the text is raised by 1 px.
    const auto area = label.getBorderSize().subtractedFrom(label.getBounds()).translated(0, -1);
    g.drawText(box.getTextWhenNothingSelected(), area, label.getJustificationType(), false);
}
} // namespace ryx
