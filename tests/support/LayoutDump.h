#pragma once

// A layout dump: every component below a root with its name or text, bounds (in the root's
// coordinates and in its parent's), visibility, enablement, tooltip and component properties,
// as JSON, so that tests compare a laid-out page with the numbers it should have and keep the
// dump as an artefact for people to read.

#include "support/TestArtefacts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace ryx::test
{
/** One component of a dump. */
struct LayoutEntry
{
    juce::Component* component = nullptr;
    /** The component's name, else its button, label or group text. */
    juce::String name;
    /** The shown text of buttons, labels, combo boxes and group boxes (empty for others). */
    juce::String text;
    /** In the parent's coordinates, and in the root's. */
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> boundsInRoot;
    bool visible = false;
    /** Visible itself and through every parent up to the root. */
    bool showing = false;
    bool enabled = false;
    juce::String tooltip;
    juce::NamedValueSet properties;
};

/** The shown text of the common widgets. */
inline juce::String layoutTextOf(juce::Component& component)
{
    if (auto* button = dynamic_cast<juce::Button*>(&component))
        return button->getButtonText();
    if (auto* label = dynamic_cast<juce::Label*>(&component))
        return label->getText();
    if (auto* box = dynamic_cast<juce::ComboBox*>(&component))
        return box->getText();
    if (auto* group = dynamic_cast<juce::GroupComponent*>(&component))
        return group->getText();
    if (auto* slider = dynamic_cast<juce::Slider*>(&component))
        return slider->getTextFromValue(slider->getValue());
    return {};
}

/** The components below `root` (not the root itself), parents before their children. */
inline std::vector<LayoutEntry> dumpLayout(juce::Component& root)
{
    std::vector<LayoutEntry> entries;
    std::function<void(juce::Component&, bool)> visit = [&](juce::Component& parent, bool parentShowing)
    {
        for (auto* child : parent.getChildren())
        {
            LayoutEntry entry;
            entry.component = child;
            entry.text = layoutTextOf(*child);
            entry.name = child->getName().isNotEmpty() ? child->getName() : entry.text;
            entry.bounds = child->getBounds();
            entry.boundsInRoot = root.getLocalArea(child->getParentComponent(), child->getBounds());
            entry.visible = child->isVisible();
            entry.showing = parentShowing && entry.visible;
            entry.enabled = child->isEnabled();
            if (auto* tip = dynamic_cast<juce::TooltipClient*>(child))
                entry.tooltip = tip->getTooltip();
            entry.properties = child->getProperties();
            entries.push_back(entry);
            visit(*child, entry.showing);
        }
    };
    visit(root, true);
    return entries;
}

/** The dump as JSON: an array of objects with "name", "text", "bounds" [x, y, w, h] (parent
    coordinates), "boundsInRoot", "visible", "showing", "enabled", "tooltip", "properties". */
inline juce::var layoutToJson(const std::vector<LayoutEntry>& entries)
{
    juce::Array<juce::var> list;
    auto rect = [](juce::Rectangle<int> r) {
        return juce::var(juce::Array<juce::var>{r.getX(), r.getY(), r.getWidth(), r.getHeight()});
    };
    for (const auto& entry : entries)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty("name", entry.name);
        object->setProperty("text", entry.text);
        object->setProperty("bounds", rect(entry.bounds));
        object->setProperty("boundsInRoot", rect(entry.boundsInRoot));
        object->setProperty("visible", entry.visible);
        object->setProperty("showing", entry.showing);
        object->setProperty("enabled", entry.enabled);
        object->setProperty("tooltip", entry.tooltip);
        auto* properties = new juce::DynamicObject();
        for (const auto& property : entry.properties)
            properties->setProperty(property.name,
                                    property.value.isObject() ? juce::var("<object>") : property.value);
        object->setProperty("properties", juce::var(properties));
        list.add(juce::var(object));
    }
    return juce::var(list);
}

/** Writes the dump as <artefactFolder>/<name>.json and returns the file. */
inline juce::File writeLayoutJson(const std::vector<LayoutEntry>& entries, const juce::String& name)
{
    const auto file = artefactFolder().getChildFile(name + ".json");
    file.getParentDirectory().createDirectory();
    file.replaceWithText(juce::JSON::toString(layoutToJson(entries)));
    return file;
}

/** The entry of a component, nullopt when the dump does not hold it. */
inline std::optional<LayoutEntry> entryOf(const std::vector<LayoutEntry>& entries,
                                          const juce::Component* component)
{
    for (const auto& entry : entries)
        if (entry.component == component)
            return entry;
    return std::nullopt;
}

/** The showing entries, in dump order, whose name is `name`. */
inline std::vector<LayoutEntry> showingNamed(const std::vector<LayoutEntry>& entries,
                                             const juce::String& name)
{
    std::vector<LayoutEntry> found;
    for (const auto& entry : entries)
        if (entry.showing && entry.name == name)
            found.push_back(entry);
    return found;
}
} // namespace ryx::test
