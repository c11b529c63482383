#pragma once

// The base of every tab page: the page's component, under which the small components that the
// pages create by name (labels, group boxes, text and icon buttons, hyperlinks, list boxes)
// live in name-keyed registries. Pages keep no pointers to these: they ask the registry by key
// whenever they build or lay out a row, and the first request creates the component.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace ryx
{
/**
    An interface observer (it receives the service bundle) and the page's juce::Component.

    Every operation runs on the message thread, returns the registered component and never
    fails. The first request of a key creates the component with its standard setup and adds it
    as a visible child; a later request returns it unchanged (no setup step is applied again).
    Components keep their addresses for the manager's lifetime and are destroyed with it.
*/
class LoudnessGuiComponentManager : public LoudnessInterfaceObserver, public juce::Component
{
public:
    /** Height of the UI font of labels and hyperlinks. */
    static constexpr float uiFontHeight = 13.0f;

    LoudnessGuiComponentManager();
    /** Destroys the labels, then the group boxes, text buttons, hyperlinks and list boxes, each
        removed from this component while it is still intact. */
    ~LoudnessGuiComponentManager() override;

    LoudnessGuiComponentManager(const LoudnessGuiComponentManager&) = delete;
    LoudnessGuiComponentManager& operator=(const LoudnessGuiComponentManager&) = delete;

    /** Key text + suffix (a null suffix is empty). First use: named after the key, showing
        `text`, the UI font at 13, left-justified, not editable, "themed" = true. */
    juce::Label& getLabel(const juce::String& text, const char* suffix = nullptr);

    /** A flex item for getLabel(text, suffix). Width 0 means the text's width in the label's
        font plus 4. The label's width becomes that width truncated (0 below 1), keeping its
        position and height; the item has the unrounded width and default fields otherwise. */
    juce::FlexItem getLabelFlexItem(const juce::String& text, float width, const char* suffix = nullptr);

    /** Key name + suffix. First use: named after the key, titled `name`, look-and-feel role 1,
        title centred. */
    juce::GroupComponent& getGroup(const std::string& name, const std::string& suffix = {});

    /** The common path of the button operations: first use constructs the button with name
        `text` and tooltip `key`, sets "themed" (and "symbolic" when asked) and shows `text`. */
    juce::TextButton& getButton(const juce::String& key, const juce::String& text, bool symbolic);

    /** Key text + suffix. A text that begins with "<" is an icon tag: the button shows
        getIconText of it and is symbolic (also when the tag is unknown and shown as it is). */
    juce::TextButton& getTextButton(const juce::String& text, const char* suffix = nullptr);

    /** Key id + suffix; shows getIconText of the tag; always symbolic. The id is only the
        initial tooltip. */
    juce::TextButton& getIconButton(const juce::String& id, const juce::String& iconTag,
                                    const char* suffix = nullptr);

    /** Key text. First use: link text `text`, target the URL of `urlText`, look-and-feel role
        3, the UI font at 13 underlined, not resized to the height, centred horizontally. */
    juce::HyperlinkButton& getHyperlinkButton(const juce::String& text, const juce::String& urlText);

    /** Key name. First use: named `name` with the model (not owned); outline and text in the
        effective Output colour, background the effective Normal colour at alpha 0x99 (taken
        once), then look-and-feel role 3. */
    juce::ListBox& getListBox(const juce::String& name, juce::ListBoxModel* model);

    /** Registered components (for the page code and tests): null when the key is unknown. */
    juce::Label* findLabel(const std::string& key);
    juce::TextButton* findButton(const std::string& key);
    /** Numbers of registered components. */
    size_t getNumLabels() const noexcept { return labels.size(); }
    size_t getNumGroups() const noexcept { return groups.size(); }
    size_t getNumButtons() const noexcept { return buttons.size(); }
    size_t getNumHyperlinks() const noexcept { return hyperlinks.size(); }
    size_t getNumListBoxes() const noexcept { return listBoxes.size(); }

private:
    static std::string makeKey(const juce::String& text, const char* suffix);

    std::map<std::string, juce::Label> labels;
    std::map<std::string, juce::GroupComponent> groups;
    std::map<std::string, juce::TextButton> buttons;
    std::map<std::string, juce::HyperlinkButton> hyperlinks;
    std::map<std::string, juce::ListBox> listBoxes;
};
} // namespace ryx
