/*
 * Builds the nested flex boxes of the Update and About groups: each group function makes a column
 * and fills it with rows from the row functions, which hold the caller's components. Boxes are
 * requested from the source one at a time and linked by reference, so the column is finished when
 * its function returns but gets its bounds only when the caller performs the layout. Each item
 * passes through the same margin helper, which keeps the spacing uniform.
 */
#include <ryx_loudness/pages/LoudnessUpdateAboutLayout.h>

#include <ryx_loudness/pages/FlexBoxCache.h>

namespace ryx::LoudnessUpdateAboutLayout
{
namespace
{
// JUCE adds the margin outside the item's own size, so an 8 px spacer takes up 8 + 2 + 2 = 12 px
// of the column.
juce::FlexItem withMargin(juce::FlexItem item)
{
    return item.withMargin(juce::FlexItem::Margin(itemMargin));
}

juce::FlexItem flexibleSpacer()
{
    return withMargin(juce::FlexItem().withFlex(1.0f));
}

juce::FlexItem fixedWidth(juce::Component& component, float width)
{
    return withMargin(juce::FlexItem(component).withWidth(width));
}

juce::FlexItem fixedHeight(float height)
{
    return withMargin(juce::FlexItem().withHeight(height));
}

// The flex item stores a pointer to `row`, not a copy, so the row must be a box of its own that
// outlives the layout.
juce::FlexItem rowOf(juce::FlexBox& row, float height)
{
    return withMargin(juce::FlexItem(row).withHeight(height));
}

juce::FlexBox& newBox(const LoudnessFlexBoxSource& boxes, juce::FlexBox::Direction direction)
{
    auto& box = boxes();
    FlexBoxCache::resetBox(box, direction);
    return box;
}

/** A spacer, one component of a fixed width, a spacer. */
juce::FlexBox& centredRow(const LoudnessFlexBoxSource& boxes, juce::Component& component, float width)
{
    // The two spacers share what is left over equally, which centres the component. In a 400 px
    // row a 180 px button leaves 400 - 180 - 12 (margins) = 208 px, so 104 px go to each spacer.
    auto& row = newBox(boxes, juce::FlexBox::Direction::row);
    row.items.add(flexibleSpacer());
    row.items.add(fixedWidth(component, width));
    row.items.add(flexibleSpacer());
    return row;
}
} // namespace

juce::FlexBox& getRowUpdateLogo(const LoudnessFlexBoxSource& boxes, juce::Component& logo)
{
    return centredRow(boxes, logo, updateLogoSize);
}

juce::FlexBox& getRowUpdateButtons(const LoudnessFlexBoxSource& boxes, juce::Component& button)
{
    return centredRow(boxes, button, checkButtonWidth);
}

juce::FlexBox& getRowAboutLine(const LoudnessFlexBoxSource& boxes, juce::Component& line)
{
    return centredRow(boxes, line, aboutLineWidth);
}

juce::FlexBox& getRowAboutLogo(const LoudnessFlexBoxSource& boxes, juce::Component& logo,
                               juce::Component* formatImage)
{
    auto& row = newBox(boxes, juce::FlexBox::Direction::row);
    row.items.add(flexibleSpacer());
    row.items.add(withMargin(juce::FlexItem(logo).withFlex(1.0f)));
    // The gap and second image are added together, so without a format image the logo stays
    // centred and gets a third of the free width instead of a quarter.
    if (formatImage != nullptr)
    {
        row.items.add(withMargin(juce::FlexItem().withWidth(aboutImageGap)));
        row.items.add(withMargin(juce::FlexItem(*formatImage).withFlex(1.0f)));
    }
    row.items.add(flexibleSpacer());
    return row;
}

juce::FlexBox& getRowLinks(const LoudnessFlexBoxSource& boxes, juce::Component& webLink,
                           juce::Component& docsLink)
{
    auto& row = newBox(boxes, juce::FlexBox::Direction::row);
    row.items.add(withMargin(juce::FlexItem().withWidth(linksInset)));
    row.items.add(withMargin(juce::FlexItem(webLink).withFlex(1.0f)));
    row.items.add(withMargin(juce::FlexItem(docsLink).withFlex(1.0f)));
    row.items.add(withMargin(juce::FlexItem().withWidth(linksInset)));
    return row;
}

juce::FlexBox& getGroupUpdate(const LoudnessFlexBoxSource& boxes, const LoudnessUpdatePageParts& parts)
{
    // Checked in debug builds only; the pointers are dereferenced below, so the table must have
    // been made before the parts were collected.
    jassert(parts.logo != nullptr && parts.checkButton != nullptr && parts.table != nullptr &&
            parts.webLink != nullptr && parts.docsLink != nullptr);
    // This reference is held while the row functions request more boxes, so the source must not
    // move boxes it has already handed out.
    auto& column = newBox(boxes, juce::FlexBox::Direction::column);
    column.items.add(fixedHeight(spacerHeight));
    column.items.add(rowOf(getRowUpdateLogo(boxes, *parts.logo), updateLogoSize));
    column.items.add(fixedHeight(spacerHeight));
    column.items.add(rowOf(getRowUpdateButtons(boxes, *parts.checkButton), checkButtonRowHeight));
    column.items.add(fixedHeight(spacerHeight));
    // The only growing item. The fixed heights sum to 213 px and the nine margins to 36 px, so a
    // 600 px group leaves 351 px for the table.
    column.items.add(withMargin(juce::FlexItem(*parts.table).withFlex(1.0f)));
    column.items.add(fixedHeight(spacerHeight));
    column.items.add(rowOf(getRowLinks(boxes, *parts.webLink, *parts.docsLink), linksRowHeight));
    column.items.add(fixedHeight(spacerHeight));
    return column;
}

juce::FlexBox& getGroupAbout(const LoudnessFlexBoxSource& boxes, const LoudnessAboutPageParts& parts)
{
    // `formatImage` is left out of the check because the logo row accepts null for it.
    jassert(parts.description != nullptr && parts.maker != nullptr && parts.logo != nullptr &&
            parts.webLink != nullptr && parts.docsLink != nullptr);
    auto& column = newBox(boxes, juce::FlexBox::Direction::column);
    column.items.add(fixedHeight(spacerHeight));
    column.items.add(rowOf(getRowAboutLine(boxes, *parts.description), aboutLineHeight));
    column.items.add(rowOf(getRowAboutLine(boxes, *parts.maker), aboutLineHeight));
    // This spacer and its twin below the logo row grow equally, keeping the logo midway between
    // the text lines and the links.
    column.items.add(flexibleSpacer());
    column.items.add(rowOf(getRowAboutLogo(boxes, *parts.logo, parts.formatImage), aboutLogoRowHeight));
    column.items.add(flexibleSpacer());
    column.items.add(fixedHeight(spacerHeight));
    column.items.add(rowOf(getRowLinks(boxes, *parts.webLink, *parts.docsLink), linksRowHeight));
    column.items.add(fixedHeight(spacerHeight));
    return column;
}
} // namespace ryx::LoudnessUpdateAboutLayout
