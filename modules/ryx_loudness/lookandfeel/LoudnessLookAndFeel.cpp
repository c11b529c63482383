/*
 * Derives a full set of JUCE colours from the manager's role colours and supplies shading, shadow
 * and font helpers that match. updateColourScheme does the main work: it decides between light and
 * dark, stores the base colours, then fills the scheme and the single colour ids. recede and
 * standOut read the light flag it leaves behind, so they follow the latest update. The manager is
 * dereferenced on each update and font request, so it must not be null and must outlive this
 * object.
 */
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <algorithm>

namespace ryx
{
LoudnessLookAndFeel::LoudnessLookAndFeel(LoudnessLookAndFeelManager* owner, int colourRole)
    : manager(owner)
    , role(colourRole)
{
    // The colours are derived here once and stored, so a later change in the manager shows only
    // after another call.
    updateColourScheme();
}

LoudnessLookAndFeel::~LoudnessLookAndFeel() = default;

void LoudnessLookAndFeel::updateColourScheme()
{
    using Manager = LoudnessLookAndFeelManager;
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    const auto colours = manager->getColours();
    const juce::Colour source = colours[Manager::ROLE_SOURCE];
    const juce::Colour normal = colours[Manager::ROLE_NORMAL];
    const juce::Colour output = colours[Manager::ROLE_OUTPUT];

    // The role is normalised before it is used as an index, while the member keeps the value the
    // constructor was given.
    roleColour = colours[static_cast<size_t>(Manager::normaliseRole(role))];
    sourceColour = source;
    backgroundColour = normal;
    // JUCE's brightness is the largest of the three colour channels, not perceived lightness: a
    // pure blue of 128 gives 0.502 and counts as light, 127 gives 0.498 and counts as dark.
    lightScheme = normal.getBrightness() >= 0.5f;

    if (lightScheme)
    {
        backgroundColour = normal.interpolatedWith(juce::Colours::white, 0.01f);
        const juce::Colour c = output.interpolatedWith(juce::Colours::black, 0.045f);
        // Saturation is raised by 4 percent and capped, as 0.98 would become 1.019. The alpha
        // passed here has no effect, because withAlpha replaces it.
        foregroundColour = juce::Colour(c.getHue(), std::min(1.0f, c.getSaturation() * 1.04f),
                                        c.getBrightness(), c.getAlpha())
                               .withAlpha(0.98f);
    }
    else
    {
        // Moving a fifth of the way toward the background softens the contrast on dark schemes.
        foregroundColour = output.interpolatedWith(normal, 0.2f).withAlpha(0.9f);
    }

    const juce::Colour b = backgroundColour;
    const juce::Colour f = foregroundColour;
    const bool light = lightScheme;

    Scheme scheme = getCurrentColourScheme();
    scheme.setUIColour(Scheme::windowBackground, b);
    // Fully transparent, so widgets filled with this colour let their parent show through.
    scheme.setUIColour(Scheme::widgetBackground, b.withAlpha(0.0f));
    scheme.setUIColour(Scheme::menuBackground,
                       light ? b.brighter(0.015f).withAlpha(0.97f) : b.withAlpha(0.91f));
    scheme.setUIColour(Scheme::outline, f.withAlpha(light ? 0.12f : 0.1f));
    scheme.setUIColour(Scheme::defaultText, f);
    scheme.setUIColour(Scheme::defaultFill, f);
    // Highlighted items invert the normal pair: background-coloured text on a foreground fill.
    scheme.setUIColour(Scheme::highlightedText, b);
    scheme.setUIColour(Scheme::highlightedFill, f);
    scheme.setUIColour(Scheme::menuText, f);
    setColourScheme(scheme); // also assigns every JUCE colour id from the scheme

    // The single ids must follow setColourScheme, which would otherwise overwrite them with values
    // from the scheme.
    setColour(juce::BooleanPropertyComponent::backgroundColourId, b);
    setColour(juce::TabbedButtonBar::tabOutlineColourId, b.interpolatedWith(f, light ? 0.24f : 0.2f));
    setColour(juce::TooltipWindow::backgroundColourId, light ? b.brighter(0.02f) : b);
    // The combo box and slider text box outlines are in this list too, so their frames merge with
    // the background.
    for (const int id : std::initializer_list<int>{
             juce::ProgressBar::backgroundColourId, juce::AlertWindow::backgroundColourId,
             juce::TextEditor::backgroundColourId, juce::ComboBox::backgroundColourId,
             juce::ComboBox::outlineColourId, juce::ListBox::backgroundColourId,
             juce::Slider::backgroundColourId, juce::Slider::textBoxBackgroundColourId,
             juce::Slider::textBoxOutlineColourId})
        setColour(id, b);
    setColour(juce::TabbedButtonBar::tabTextColourId, f);
    setColour(juce::TabbedButtonBar::frontOutlineColourId, f.withAlpha(0.6f));
    for (const int id :
         std::initializer_list<int>{juce::TabbedButtonBar::frontTextColourId,
                                    juce::TooltipWindow::textColourId, juce::TooltipWindow::outlineColourId,
                                    juce::ToggleButton::textColourId, juce::ProgressBar::foregroundColourId,
                                    juce::AlertWindow::textColourId, juce::AlertWindow::outlineColourId})
        setColour(id, f);
    setColour(juce::TextEditor::outlineColourId, f.withAlpha(light ? 0.66f : 0.6f));
    setColour(juce::TextEditor::focusedOutlineColourId, f.withAlpha(light ? 0.74f : 0.6f));
    for (const int id : std::initializer_list<int>{juce::ComboBox::arrowColourId, juce::Label::textColourId,
                                                   juce::HyperlinkButton::textColourId})
        setColour(id, f);
    // The one id here that takes the role colour; it sets apart instances created with different
    // roles.
    setColour(juce::Slider::thumbColourId, roleColour);
    // Table headers (the update table's): the scheme, not JUCE's own light grey.
    setColour(juce::TableHeaderComponent::backgroundColourId, b);
    setColour(juce::TableHeaderComponent::textColourId, f);
    setColour(juce::TableHeaderComponent::outlineColourId, f.withAlpha(light ? 0.12f : 0.1f));
    setColour(juce::TableHeaderComponent::highlightColourId, f.withAlpha(0.1f));

    // Counts every update, even one that ends in the same colours, so a new value means recomputed
    // rather than different.
    ++changeCounter;
}

juce::Colour LoudnessLookAndFeel::recede(juce::Colour c, float amount) const
{
    // Moves a colour toward the background side. For amount 1 a channel of 200 becomes about 223
    // on a light scheme and about 117 on a dark one.
    return lightScheme ? c.brighter(amount * 0.74f) : c.darker(amount * 0.7f);
}

juce::Colour LoudnessLookAndFeel::standOut(juce::Colour c, float amount) const
{
    // The opposite direction of recede, with smaller factors: for amount 1 on a dark scheme a
    // channel of 100 becomes about 155.
    return lightScheme ? c.darker(amount * 0.48f) : c.brighter(amount * 0.55f);
}

void LoudnessLookAndFeel::drawRoundedShadow(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize,
                                            juce::Colour colour, juce::Point<float> offset, float spread,
                                            int steps)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f || spread <= 0.0f || steps <= 0)
        return;
    // The shadow peaks at 80 percent of the colour's alpha: 255 becomes 204, which is 0.8.
    const float baseAlpha =
        static_cast<float>(std::min(juce::roundToInt(colour.getAlpha() * 0.8f), 255)) / 255.0f;
    const juce::Colour opaque = colour.withAlpha(static_cast<juce::uint8>(255));
    // Drawn from the outermost ring inward, so the overlapping fills add up toward r. Four steps
    // with spread 6 grow r by 6, 4, 2 and 0, with alpha factors of 0, 1/9, 4/9 and 1.
    for (int i = steps - 1; i >= 0; --i)
    {
        // One step has only the inner ring (t = 0); more steps spread from r outward.
        const float t = steps > 1 ? static_cast<float>(i) / static_cast<float>(steps - 1) : 0.0f;
        const float d = t * spread;
        g.setColour(opaque.withAlpha((1.0f - t) * (1.0f - t) * baseAlpha));
        // The corner radius grows by the same d as each side, which keeps the rings' corners
        // concentric.
        g.fillRoundedRectangle(r.getX() - d + offset.x, r.getY() - d + offset.y,
                               std::max(0.0f, r.getWidth() + 2.0f * d),
                               std::max(0.0f, r.getHeight() + 2.0f * d), cornerSize + d);
    }
}

juce::Font LoudnessLookAndFeel::getTextButtonFont(juce::TextButton& button, int /*buttonHeight*/)
{
    // A button without this property yields an empty value, which converts to false and selects
    // the text font.
    const bool symbolic = button.getProperties()["symbolic"];
    return symbolic ? manager->getIconFont(13.0f) : manager->getFont(13.0f);
}

juce::Font LoudnessLookAndFeel::getPopupMenuFont()
{
    return manager->getFont(14.0f);
}
} // namespace ryx
