// Window chrome and tooltips: the background of top-level windows, document window title bars,
// and tooltip placement and painting.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
// Fills the whole window, not just its border: a base colour first, then the texture over it. The
// saved state undoes whatever the fill and the texture change in the context.
void LoudnessLookAndFeel::drawResizableWindowBorder(juce::Graphics& g, int w, int h,
                                                    const juce::BorderSize<int>& /*border*/,
                                                    juce::ResizableWindow& /*window*/)
{
    const juce::Graphics::ScopedSaveState state(g);
    const auto area = juce::Rectangle<int>(0, 0, w, h).toFloat();
    if (lightScheme)
    {
        g.setGradientFill(juce::ColourGradient(backgroundColour.brighter(0.02f), 0.0f, 0.0f,
                                               backgroundColour.darker(0.01f), 0.0f, static_cast<float>(h),
                                               false));
        g.fillRect(area);
    }
    else
    {
        g.fillAll(backgroundColour);
    }
    manager->drawTexture(g, area, false, lightScheme ? 0.08f : 0.12f,
                         lightScheme ? TEXTURE_METER : TEXTURE_PANEL, TEXTURE_SHAPE_RECTANGLE, false);
}

void LoudnessLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                     int h, int titleSpaceX, int titleSpaceW,
                                                     const juce::Image* icon, bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;
    const bool active = window.isActiveWindow();
    {
        // The inner block ends this saved state before the title is drawn, so nothing the texture
        // sets carries over to it.
        const juce::Graphics::ScopedSaveState state(g);
        manager->drawTexture(g, juce::Rectangle<int>(0, 0, w, h).toFloat(), true, 0.12f,
                             lightScheme ? TEXTURE_METER : TEXTURE_PANEL, TEXTURE_SHAPE_ROUNDED_RECTANGLE,
                             false);
    }
    if (window.getProperties()["hideDocumentWindowTitle"])
        return;

    juce::Font font = manager->getFont(13.0f);
    const float fontHeight = juce::jlimit(0.1f, 10000.0f, static_cast<float>(h) * 0.65f);
    if (!juce::approximatelyEqual(font.getHeight(), fontHeight))
        font.setHeight(fontHeight);

    int textW = static_cast<int>(std::ceil(font.getStringWidthFloat(window.getName())));
    int iconW = 0;
    int iconH = 0;
    if (icon != nullptr && icon->getHeight() > 0)
    {
        // Zero height has been ruled out above, so the division is valid. Multiplying first keeps
        // the integer result precise: a 32 x 32 icon in a bar 24 high gets height 15 (from 15.6)
        // and width 32 * 15 / 32 + 4 = 19, the 4 being the gap to the text.
        iconH = static_cast<int>(font.getHeight());
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }
    textW = std::min(titleSpaceW, textW + iconW);
    // The title is centred on the whole bar, not on the title space, and then pushed left if it
    // runs past that space. With a bar of 400, a space from 10 to 310 and a title of 260, 70 would
    // end at 330, so it becomes 50.
    int textX = drawTitleTextOnLeft ? titleSpaceX : std::max(titleSpaceX, (w - textW) / 2);
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    const juce::Graphics::ScopedSaveState state(g);
    if (iconW > 0)
    {
        // This opacity ends with the setColour call below, which replaces the fill, so the name is
        // not dimmed in an inactive window.
        g.setOpacity(active ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred,
                          false);
        textX += iconW;
        textW -= iconW;
    }

    if (window.isColourSpecified(juce::DocumentWindow::textColourId) ||
        isColourSpecified(juce::DocumentWindow::textColourId))
        g.setColour(window.findColour(juce::DocumentWindow::textColourId));
    else
        g.setColour(getCurrentColourScheme().getUIColour(ColourScheme::defaultText));
    g.setFont(font);
    g.drawText(window.getName(), textX, 1, textW, h, juce::Justification::centredLeft, true);
}

// Both getTooltipBounds and drawTooltip lay out through here, so the font and the wrapping rules
// agree between measuring and painting.
juce::TextLayout LoudnessLookAndFeel::layoutTooltipText(const juce::String& text, juce::Colour colour,
                                                        float maxWidth)
{
    juce::AttributedString string;
    string.setJustification(juce::Justification::topLeft);
    string.append(text, manager->getMonospacedFont(13.0f), colour);
    juce::TextLayout layout;
    layout.createLayout(string, maxWidth);
    return layout;
}

juce::Rectangle<int> LoudnessLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                           juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // An empty parent area would squeeze the tip to nothing, so a 400 x 400 square around the
    // pointer takes its place.
    if (parentArea.getWidth() < 1 || parentArea.getHeight() < 1)
        parentArea = {screenPos.x - 200, screenPos.y - 200, 400, 400};
    const int maxWidth = juce::jlimit(120, 420, parentArea.getWidth() - 12);
    const juce::TextLayout layout =
        layoutTooltipText(tipText, juce::Colours::black, static_cast<float>(maxWidth));
    // The 14 extra pixels cover the 12 that drawTooltip takes off again plus the fraction lost
    // here: a layout 100.5 wide gives 114, which leaves 102 for the text, so no line wraps anew.
    const int w = static_cast<int>(layout.getWidth() + 14.0f);
    const int h = static_cast<int>(layout.getHeight() + 6.0f);
    // The tip goes to the side with more room: a pointer at 900 in a parent from 0 to 1000 puts a
    // tip 114 wide at 900 - 114 - 12 = 774.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void LoudnessLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRect(0, 0, width, height);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    const int textWidth = std::max(width - 12, 0);
    const juce::TextLayout layout =
        layoutTooltipText(text, findColour(juce::TooltipWindow::textColourId), static_cast<float>(textWidth));
    layout.draw(g, juce::Rectangle<int>(6, 2, textWidth, std::max(height - 8, 0)).toFloat());
}
} // namespace ryx
