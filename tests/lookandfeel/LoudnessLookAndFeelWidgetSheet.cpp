// A contact sheet of every widget the look and feel draws, light and dark side by side: each kind
// in a row, in four columns for its normal, hover, pressed and disabled states. The widgets sit in
// a desktop window and the hover and pressed states come from mouse events sent through the
// window, as a user makes them. Written as test-artefacts/lookandfeel/widget-sheet.png and probed
// at the tick path, the groove and thumb rectangles and the disabled alpha factors.

#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/TestArtefacts.h"
#include "support/TestHelpers.h"

#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace ryx
{
namespace
{
namespace sheetgeo = LoudnessWidgetGeometry;

/** The widgets take the target role: their accent (orange) differs from the "highlight" one. */
constexpr int widgetRole = 2;

struct SheetColumn
{
    enum
    {
        normal = 0,
        hover,
        down,
        disabled,
        count
    };
};
const char* const sheetColumnNames[SheetColumn::count] = {"normal", "hover", "down", "disabled"};

int widgetSheetDistance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

/** One state of one widget kind: an opaque cell holding the widgets, each themed in the widget
    role as the GUI themes its controls. */
class SheetCell : public juce::Component
{
public:
    SheetCell(LoudnessLookAndFeelManager& m, juce::Colour background)
        : manager(m)
        , fill(background)
    {
    }
    ~SheetCell() override
    {
        for (auto& widget : widgets)
            widget->setLookAndFeel(nullptr);
    }
    void paint(juce::Graphics& g) override { g.fillAll(fill); }

    template <typename Widget, typename... Args> Widget& add(juce::Rectangle<int> bounds, Args&&... args)
    {
        auto widget = std::make_unique<Widget>(std::forward<Args>(args)...);
        auto& ref = *widget;
        manager.applyLookAndFeel(widgetRole, &ref);
        ref.setBounds(bounds);
        addAndMakeVisible(ref);
        widgets.push_back(std::move(widget));
        return ref;
    }
    /** The widget the mouse goes to. */
    juce::Component* target() const { return widgets.empty() ? nullptr : widgets.front().get(); }

    std::vector<std::unique_ptr<juce::Component>> widgets;

private:
    LoudnessLookAndFeelManager& manager;
    juce::Colour fill;
};

/** One widget kind: how to make it in a cell, the row's height. */
struct SheetKind
{
    const char* name;
    int height;
    std::function<void(SheetCell&)> make;
};

juce::TextButton& themedButton(SheetCell& cell, juce::Rectangle<int> bounds, const juce::String& text)
{
    auto& b = cell.add<juce::TextButton>(bounds, text);
    b.getProperties().set("themed", true);
    return b;
}

juce::Slider& sheetSlider(SheetCell& cell, juce::Rectangle<int> bounds, juce::Slider::SliderStyle style,
                          juce::Slider::TextEntryBoxPosition box, int boxWidth, int boxHeight)
{
    auto& s = cell.add<juce::Slider>(bounds, style, box);
    s.setTextBoxStyle(box, false, boxWidth, boxHeight);
    return s;
}

std::vector<SheetKind> widgetKinds()
{
    using S = juce::Slider;
    return {
        {"text button", 40,
         [](SheetCell& c) {
             themedButton(c, {10, 8, 150, 24}, "Presets ...");
         }},
        {"toggled on", 40,
         [](SheetCell& c)
         {
             auto& b = themedButton(c, {10, 8, 150, 24}, "Loudness");
             b.setClickingTogglesState(true);
             b.setToggleState(true, juce::dontSendNotification);
         }},
        {"highlight", 40,
         [](SheetCell& c)
         {
             auto& b = themedButton(c, {10, 8, 150, 24}, "Analyse");
             b.getProperties().set("highlight", true);
             b.setClickingTogglesState(true);
             b.setToggleState(true, juce::dontSendNotification);
         }},
        {"segmented", 40,
         [](SheetCell& c)
         {
             const char* names[] = {"Tight", "Focus", "Deep"};
             for (int i = 0; i < 3; ++i)
             {
                 auto& b = themedButton(c, {10 + 66 * i, 8, 66, 24}, names[i]);
                 b.setClickingTogglesState(true);
                 b.setRadioGroupId(1);
                 b.setConnectedEdges((i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                                     (i < 2 ? juce::Button::ConnectedOnRight : 0));
                 b.setToggleState(i == 1, juce::dontSendNotification);
             }
         }},
        {"combo-like button", 40,
         [](SheetCell& c) {
             themedButton(c, {10, 8, 170, 24}, "Mode: Gain").getProperties().set("comboBoxLike", true);
         }},
        {"leveler", 44,
         [](SheetCell& c)
         {
             auto& learn = themedButton(c, {10, 6, 100, 32}, "Learn");
             learn.getProperties().set("levelerCompensationAction", true);
             learn.getProperties().set("levelerCompensationActionActive", true);
             themedButton(c, {118, 6, 100, 32}, "Off").getProperties().set("levelerCompensationAction", true);
         }},
        {"symbolic", 40,
         [](SheetCell& c)
         {
             auto& edit = themedButton(c, {10, 8, 44, 24}, getIconText("<edit>"));
             edit.getProperties().set("symbolic", true);
             auto& play = themedButton(c, {60, 8, 44, 24}, getIconText("<play>"));
             play.getProperties().set("symbolic", true);
         }},
        {"toggle button", 36,
         [](SheetCell& c)
         {
             auto& t = c.add<juce::ToggleButton>({10, 6, 160, 24}, "Adaptive SPL");
             t.getProperties().set("themed", true);
             t.setToggleState(true, juce::dontSendNotification);
         }},
        {"slider", 40,
         [](SheetCell& c)
         {
             auto& s = sheetSlider(c, {10, 6, 220, 28}, S::LinearHorizontal, S::TextBoxLeft, 90, 22);
             s.setRange(-10.0, 10.0);
             s.setValue(4.0, juce::dontSendNotification);
         }},
        {"min relative", 40,
         [](SheetCell& c)
         {
             auto& s = sheetSlider(c, {10, 6, 220, 28}, S::LinearHorizontal, S::TextBoxLeft, 90, 22);
             s.getProperties().set("minRelative", true);
             s.setRange(-60.0, 0.0);
             s.setValue(-24.0, juce::dontSendNotification);
         }},
        {"two values", 36,
         [](SheetCell& c)
         {
             auto& s = sheetSlider(c, {10, 6, 220, 24}, S::TwoValueHorizontal, S::NoTextBox, 0, 0);
             s.setRange(0.0, 100.0);
             s.setMinAndMaxValues(20.0, 70.0, juce::dontSendNotification);
         }},
        {"fader", 130,
         [](SheetCell& c)
         {
             auto& s = sheetSlider(c, {10, 4, 90, 122}, S::LinearVertical, S::TextBoxBelow, 90, 22);
             s.setRange(-10.0, 10.0);
             s.setValue(3.0, juce::dontSendNotification);
             auto& range = sheetSlider(c, {130, 4, 40, 122}, S::TwoValueVertical, S::NoTextBox, 0, 0);
             range.setRange(0.0, 1.0);
             range.setMinAndMaxValues(0.25, 0.8, juce::dontSendNotification);
         }},
        {"knob", 132,
         [](SheetCell& c)
         {
             auto& s = sheetSlider(c, {10, 4, 112, 124}, S::RotaryVerticalDrag, S::TextBoxBelow, 70, 20);
             s.setRange(0.0, 100.0);
             s.setValue(65.0, juce::dontSendNotification);
             auto& small = sheetSlider(c, {140, 30, 60, 60}, S::RotaryVerticalDrag, S::NoTextBox, 0, 0);
             small.setRange(0.0, 1.0);
             small.setValue(0.4, juce::dontSendNotification);
         }},
        {"label", 40,
         [](SheetCell& c)
         {
             auto& l = c.add<juce::Label>({10, 8, 130, 22}, "", "-23.0 LUFS");
             l.getProperties().set("themed", true);
             auto& h = c.add<juce::Label>({146, 8, 80, 22}, "", "-1.0 dB");
             h.getProperties().set("themed", true);
             h.getProperties().set("highlight", true);
         }},
        {"combo box", 40,
         [](SheetCell& c)
         {
             auto& box = c.add<juce::ComboBox>({10, 8, 180, 24});
             box.addItemList({"Normal", "Bypass", "Delta"}, 1);
             box.setSelectedId(1, juce::dontSendNotification);
         }},
        {"text editor", 40,
         [](SheetCell& c) {
             c.add<juce::TextEditor>({10, 7, 200, 26}).setText("Search presets", false);
         }},
        {"group box", 70,
         [](SheetCell& c)
         {
             c.add<juce::GroupComponent>({10, 4, 210, 62}, "", "Limiter")
                 .setTextLabelPosition(juce::Justification::centredLeft);
         }},
    };
}

/** A sample of popup menus: one as its own window, one inside a parent. */
class MenuSample : public juce::Component
{
public:
    explicit MenuSample(LoudnessLookAndFeel& lf)
        : look(lf)
    {
    }
    static constexpr int menuWidth = 230, menuHeight = 150;

    void paint(juce::Graphics& g) override
    {
        g.fillAll(look.getBackgroundColour());
        for (const bool inside : {false, true})
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(inside ? menuWidth + 20 : 0, 0);
            g.reduceClipRegion(0, 0, menuWidth, menuHeight); // as the menu's own component would
            if (inside)
                look.drawPopupMenuBackgroundWithOptions(g, menuWidth, menuHeight,
                                                        juce::PopupMenu::Options().withParentComponent(this));
            else
                look.drawPopupMenuBackground(g, menuWidth, menuHeight);
            int y = 4;
            const auto row = [&](int height, bool separator, bool active, bool highlighted, bool ticked,
                                 bool subMenu, const char* text, const char* shortcut)
            {
                look.drawPopupMenuItem(g, {2, y, menuWidth - 4, height}, separator, active, highlighted,
                                       ticked, subMenu, text, shortcut, nullptr, nullptr);
                y += height;
            };
            row(26, false, true, false, false, false, "Momentary", "");
            row(26, false, true, true, true, false, "Short-term", "Ctrl+S");
            row(10, true, true, false, false, false, "", "");
            row(26, false, true, false, false, true, "Integrated", "");
            row(26, false, false, true, false, false, "Range (inactive)", "");
            row(26, false, false, false, true, false, "Off", "");
        }
    }

private:
    LoudnessLookAndFeel& look;
};

/** One scheme's half of the sheet: a caption column, the kinds in rows, the states in columns
    and the menu sample below. */
class WidgetHalf : public juce::Component
{
public:
    static constexpr int captionWidth = 120, cellWidth = 240, titleHeight = 24;

    WidgetHalf(LoudnessLookAndFeelManager& m, const juce::String& caption)
        : manager(m)
        , title(caption)
        , menus(*m.getLookAndFeel(widgetRole))
    {
        manager.applyLookAndFeel(widgetRole, this);
        kinds = widgetKinds();
        const juce::Colour background = look().getBackgroundColour();
        int y = titleHeight;
        for (const auto& kind : kinds)
        {
            rowTops.push_back(y);
            auto& row = cells.emplace_back();
            for (int column = 0; column < SheetColumn::count; ++column)
            {
                auto cell = std::make_unique<SheetCell>(manager, background);
                cell->setBounds(captionWidth + column * cellWidth, y, cellWidth, kind.height);
                kind.make(*cell);
                if (column == SheetColumn::disabled)
                    cell->setEnabled(false);
                addAndMakeVisible(*cell);
                row.push_back(std::move(cell));
            }
            y += kind.height;
        }
        menus.setBounds(captionWidth, y + 6, 2 * MenuSample::menuWidth + 20, MenuSample::menuHeight);
        addAndMakeVisible(menus);
        setSize(captionWidth + SheetColumn::count * cellWidth, menus.getBottom() + 8);
    }

    ~WidgetHalf() override
    {
        cells.clear();
        setLookAndFeel(nullptr);
    }

    LoudnessLookAndFeel& look() const { return *manager.getLookAndFeel(widgetRole); }
    SheetCell& cell(const char* kind, int column) const
    {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (juce::String(kinds[i].name) == kind)
                return *cells[i][static_cast<size_t>(column)];
        throw std::runtime_error(kind);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(look().getBackgroundColour());
        g.setColour(look().getForegroundColour());
        g.setFont(manager.getMonospacedFont(14.0f));
        g.drawText(title, 6, 2, captionWidth - 6, titleHeight - 4, juce::Justification::centredLeft);
        for (int column = 0; column < SheetColumn::count; ++column)
            g.drawText(sheetColumnNames[column], captionWidth + column * cellWidth + 10, 2, cellWidth - 10,
                       titleHeight - 4, juce::Justification::centredLeft);
        g.setFont(manager.getMonospacedFont(12.0f));
        for (size_t i = 0; i < kinds.size(); ++i)
            g.drawText(kinds[i].name, 6, rowTops[i], captionWidth - 8, 24, juce::Justification::centredLeft);
    }

    LoudnessLookAndFeelManager& manager;
    juce::String title;
    std::vector<SheetKind> kinds;
    std::vector<int> rowTops;
    std::vector<std::vector<std::unique_ptr<SheetCell>>> cells;
    MenuSample menus;
};

/** Where the mouse goes on a widget: the thumb of a linear slider (so a press does not move
    it), the top edge of a text editor (its middle belongs to its viewport, a child, which does
    not make the editor hot), the middle of anything else. */
juce::Point<float> aimOn(juce::Component& widget)
{
    if (dynamic_cast<juce::TextEditor*>(&widget) != nullptr)
        return {widget.getWidth() / 2.0f, 0.5f};
    if (auto* s = dynamic_cast<juce::Slider*>(&widget);
        s != nullptr && !sheetgeo::isRotary(s->getSliderStyle()))
    {
        const auto track = s->getLookAndFeel().getSliderLayout(*s).sliderBounds.toFloat();
        const bool two = s->getSliderStyle() == juce::Slider::TwoValueHorizontal ||
                         s->getSliderStyle() == juce::Slider::TwoValueVertical;
        const auto position =
            static_cast<float>(s->getPositionOfValue(two ? s->getMinValue() : s->getValue()));
        return s->isHorizontal() ? juce::Point<float>(position, track.getCentreY())
                                 : juce::Point<float>(track.getCentreX(), position);
    }
    return widget.getLocalBounds().toFloat().getCentre();
}

/** Sends mouse events to a desktop window as a user would make them: the pointer moves there
    (JUCE asks the system where it is) and the window gets the event. */
class SheetMouse
{
public:
    explicit SheetMouse(juce::Component& w)
        : window(w)
        , peer(*w.getPeer())
    {
    }
    void move(juce::Point<float> p) { send(p, {}); }
    void press(juce::Point<float> p) { send(p, juce::ModifierKeys::leftButtonModifier); }
    void release(juce::Point<float> p) { send(p, {}); }
    void drag(juce::Point<float> p) { send(p, juce::ModifierKeys::leftButtonModifier); }

private:
    void send(juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 100; // apart enough not to count as double clicks
        juce::Desktop::setMousePosition(window.localPointToGlobal(p).roundToInt());
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                              juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
    juce::Component& window;
    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Paints a half with its hover and pressed cells in those states. */
juce::Image paintHalf(WidgetHalf& half)
{
    half.addToDesktop(0);
    half.setTopLeftPosition(0, 0);
    half.setVisible(true);
    SheetMouse mouse(half);
    const juce::Point<float> away(-5.0f, -5.0f);
    mouse.move(away);
    juce::Image image = test::paintComponent(half);
    {
        juce::Graphics g(image);
        for (const auto& kind : half.kinds)
            for (const int column : {SheetColumn::hover, SheetColumn::down})
            {
                SheetCell& cell = half.cell(kind.name, column);
                // The window moves so that the cell lies on the screen, where the pointer can go.
                half.setTopLeftPosition(0, 200 - cell.getY());
                auto* target = cell.target();
                const auto aim = half.getLocalPoint(target, aimOn(*target));
                mouse.move(aim);
                if (column == SheetColumn::down)
                    mouse.press(aim);
                g.drawImageAt(test::paintComponent(cell), cell.getX(), cell.getY());
                if (column == SheetColumn::down)
                {
                    // Buttons are let go outside, so that they are not clicked; other widgets
                    // where they were pressed, so that their values stay.
                    if (dynamic_cast<juce::Button*>(target) != nullptr)
                        mouse.drag(away);
                    mouse.release(dynamic_cast<juce::Button*>(target) != nullptr ? away : aim);
                }
                mouse.move(away);
            }
    }
    juce::PopupMenu::dismissAllActiveMenus();
    half.removeFromDesktop();
    return image;
}

class LoudnessLookAndFeelWidgetSheet : public test::LightAndDarkSheet
{
};

/** The top-left corner of a widget in the half's image. */
juce::Point<int> originOf(const WidgetHalf& half, const juce::Component& widget)
{
    return half.getLocalPoint(&widget, juce::Point<int>());
}

TEST_F(LoudnessLookAndFeelWidgetSheet, EveryWidgetInItsStatesLightAndDark)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << "the hover and pressed states need a display";
    WidgetHalf light(lightManager, "light");
    WidgetHalf dark(darkManager, "dark (preferDark)");
    const juce::Image lightImage = paintHalf(light);
    const juce::Image darkImage = paintHalf(dark);

    juce::Image sheet(juce::Image::ARGB, lightImage.getWidth() + darkImage.getWidth(),
                      std::max(lightImage.getHeight(), darkImage.getHeight()), true);
    {
        juce::Graphics g(sheet);
        g.drawImageAt(lightImage, 0, 0);
        g.drawImageAt(darkImage, lightImage.getWidth(), 0);
    }
    ASSERT_TRUE(test::writeArtefactPng(sheet, "lookandfeel/widget-sheet").existsAsFile());
    // The buttons and sliders of both halves, three times enlarged pixel for pixel.
    for (const auto* image : {&lightImage, &darkImage})
    {
        const auto crop = image->getClippedImage({WidgetHalf::captionWidth, 20, 480, 420});
        test::writeArtefactPng(crop.rescaled(1440, 1260, juce::Graphics::lowResamplingQuality),
                               image == &lightImage ? "lookandfeel/widget-sheet-light-zoom"
                                                    : "lookandfeel/widget-sheet-dark-zoom");
    }

    for (WidgetHalf* half : {&light, &dark})
    {
        const bool isLight = half == &light;
        SCOPED_TRACE(isLight ? "light" : "dark");
        const juce::Image& image = isLight ? lightImage : darkImage;
        auto& lf = half->look();
        ASSERT_EQ(lf.isLightScheme(), isLight);
        const juce::Colour background = lf.getBackgroundColour();
        auto pixel = [&](juce::Point<int> p) { return image.getPixelAt(p.x, p.y); };

        // The mouse reached every widget: its hover cell differs from its normal one.
        for (const auto& kind : half->kinds)
        {
            if (juce::String(kind.name) == "group box")
                continue; // a group box has no hover look
            const auto& normalCell = half->cell(kind.name, SheetColumn::normal);
            const auto& hoverCell = half->cell(kind.name, SheetColumn::hover);
            int differing = 0;
            for (int y = 0; y < normalCell.getHeight(); ++y)
                for (int x = 0; x < normalCell.getWidth(); ++x)
                    differing += image.getPixelAt(normalCell.getX() + x, normalCell.getY() + y) !=
                                 image.getPixelAt(hoverCell.getX() + x, hoverCell.getY() + y);
            EXPECT_GT(differing, 10) << kind.name << " hover";
        }

        // The check mark: at its bottom vertex the stroke's colour (light: foreground, dark:
        // white, alpha 0.9), fainter on the disabled toggle (alpha 0.9 x 0.55).
        const juce::Colour mark = isLight ? lf.getForegroundColour() : juce::Colours::white;
        std::array<int, 2> markDistance{};
        for (const int column : {SheetColumn::normal, SheetColumn::disabled})
        {
            auto& toggle = *half->cell("toggle button", column).target();
            const auto layout = sheetgeo::toggleLayout(toggle.getWidth(), toggle.getHeight(), lf.boxSize);
            const auto box = sheetgeo::tickBox(layout.tickBox.getX(), layout.tickBox.getY(),
                                               layout.tickBox.getWidth(), layout.tickBox.getHeight(), false);
            const auto vertex = box.checkPoints[1].toInt() + originOf(*half, toggle);
            markDistance[column == SheetColumn::normal ? 0 : 1] = widgetSheetDistance(pixel(vertex), mark);
        }
        EXPECT_LE(markDistance[0], 60);
        EXPECT_GT(markDistance[1], markDistance[0] + 20);

        // The groove and thumb rectangles of the horizontal slider, at the edges the geometry
        // gives: drawn inside, the cell's background outside (the light scheme casts no shadow).
        {
            auto& s = dynamic_cast<juce::Slider&>(*half->cell("slider", SheetColumn::normal).target());
            const auto track = lf.getSliderLayout(s).sliderBounds;
            const auto g = sheetgeo::linearSlider(track.getX(), track.getY(), track.getWidth(),
                                                  track.getHeight(), false);
            const auto thumb =
                sheetgeo::linearThumb(g, static_cast<float>(s.getPositionOfValue(s.getValue())));
            const auto o = originOf(*half, s);
            const int grooveX = static_cast<int>(g.groove.getX()) + 12;
            const juce::Point<int> insideGroove(grooveX, static_cast<int>(g.groove.getY()) + 1);
            const juce::Point<int> aboveGroove(grooveX, static_cast<int>(g.groove.getY()) - 1);
            const juce::Point<int> insideThumb(static_cast<int>(thumb.getCentreX()),
                                               static_cast<int>(thumb.getY()) + 1);
            // Outside: clear of the half-pixel antialiasing of the outlines.
            const juce::Point<int> aboveThumb(static_cast<int>(thumb.getCentreX()),
                                              static_cast<int>(std::floor(thumb.getY() - 0.5f)) - 1);
            const int leftOut = static_cast<int>(std::floor(thumb.getX() - 0.5f)) - 1;
            const int leftIn = static_cast<int>(std::ceil(thumb.getX() + 0.5f)) + 1;
            const int aboveBand = static_cast<int>(thumb.getY()) + 2;
            const int grooveMiddle = static_cast<int>(g.groove.getCentreY());
            EXPECT_GT(widgetSheetDistance(pixel(o + insideGroove), background), 4) << "groove";
            EXPECT_GT(widgetSheetDistance(pixel(o + insideThumb), background), 4) << "thumb";
            // The thumb's left edge across the track: the thumb's face against the fill.
            EXPECT_GT(widgetSheetDistance(pixel(o + juce::Point<int>(leftIn, grooveMiddle)),
                                          pixel(o + juce::Point<int>(leftOut, grooveMiddle))),
                      10)
                << "thumb edge";
            if (isLight)
            {
                EXPECT_EQ(pixel(o + aboveGroove), background) << "above the groove";
                EXPECT_EQ(pixel(o + juce::Point<int>(leftOut, aboveBand)), background) << "left of the thumb";
                if (aboveThumb.y >= 0)
                {
                    EXPECT_EQ(pixel(o + aboveThumb), background) << "above the thumb";
                }
            }
        }

        // Disabled alpha factors, where no texture lies over the colours (light scheme): the
        // face of a plain button and the panel of a themed label at 0.55 of their alpha over the
        // background, the toggle's text at half its alpha.
        if (isLight)
        {
            const auto expectDimmed = [&](const char* kind, juce::Point<int> at, float factor)
            {
                auto& on = *half->cell(kind, SheetColumn::normal).target();
                auto& off = *half->cell(kind, SheetColumn::disabled).target();
                const juce::Colour full = pixel(originOf(*half, on) + at);
                const juce::Colour dimmed = pixel(originOf(*half, off) + at);
                const juce::Colour expected = background.interpolatedWith(full, factor);
                EXPECT_LE(widgetSheetDistance(dimmed, expected), 2)
                    << kind << ": " << full.toDisplayString(true) << " dimmed "
                    << dimmed.toDisplayString(true);
            };
            expectDimmed("text button", {10, 12}, 140.0f / 255.0f);
            expectDimmed("label", {120, 11}, 140.0f / 255.0f);

            // The darkest text pixel of the toggle's caption: half the contrast when disabled.
            std::array<int, 2> contrast{};
            for (const int column : {SheetColumn::normal, SheetColumn::disabled})
            {
                auto& toggle = *half->cell("toggle button", column).target();
                const auto o = originOf(*half, toggle);
                int darkest = 255;
                for (int y = 0; y < toggle.getHeight(); ++y)
                    for (int x = 30; x < toggle.getWidth() - 8; ++x)
                        darkest = std::min(
                            darkest,
                            static_cast<int>(pixel(o + juce::Point<int>(x, y)).getBrightness() * 255.0f));
                contrast[column == SheetColumn::normal ? 0 : 1] =
                    static_cast<int>(background.getBrightness() * 255.0f) - darkest;
            }
            EXPECT_NEAR(contrast[1], contrast[0] / 2, contrast[0] / 6) << contrast[0];
        }

        // One separator between two segments, on the right segment's left edge.
        {
            auto& cell = half->cell("segmented", SheetColumn::normal);
            auto& second = *cell.widgets[2]; // off: no ring over its edge
            const auto o = originOf(*half, second);
            const juce::Colour line = pixel(o + juce::Point<int>(0, 12));
            const juce::Colour face = pixel(o + juce::Point<int>(3, 12));
            EXPECT_LT(line.getBrightness(), face.getBrightness());
        }
    }
}
} // namespace
} // namespace ryx
