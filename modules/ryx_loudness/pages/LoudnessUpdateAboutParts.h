#pragma once

// The components of the Update and About pages and the check action, held together so that a
// page can show them: the logo and an optional format image, the "Check for updates .." button,
// the product and maker lines, the two links to the maker's sites and the update table.

#include <ryx_loudness/pages/LoudnessUpdateAboutLayout.h>
#include <ryx_loudness/pages/LoudnessUpdateTable.h>
#include <ryx_loudness/update/LoudnessUpdateSettings.h>
#include <ryx_loudness/update/LoudnessUpdateTransport.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ryx
{
class LoudnessInterfaceManager;
class LoudnessLookAndFeelManager;

class LoudnessUpdateAboutParts
{
public:
    /** Makes the transport of each check; empty: JUCE's URL streams. */
    using TransportFactory = std::function<std::unique_ptr<LoudnessUpdateTransport>()>;

    /** `editor` is the interface manager the checker attaches to, `colours` gives N (Normal)
        and O (Output); both must outlive this object. The links and the failure row use the
        addresses of `settings`. An invalid `formatImage` means none. Message thread. */
    LoudnessUpdateAboutParts(LoudnessInterfaceManager& editor, const LoudnessLookAndFeelManager& colours,
                             const LoudnessUpdateSettings& settings, const juce::Image& logoImage,
                             const juce::Image& formatImage = {});
    ~LoudnessUpdateAboutParts();

    /** Makes every part except the table a child of `parent` (not visible until laid out). */
    void addTo(juce::Component& parent);

    /** A new update table as a child of `parent`, replacing the previous one; the rows stay.
        Call before each layout of the Update page. */
    juce::TableListBox& makeTable(juce::Component& parent);

    /** The button's action: one check with a LoudnessUpdateChecker on the editor (modal while
        it runs); its rows, or the failure row, then fill the table. Message thread. */
    void checkForUpdates();
    void setTransportFactory(TransportFactory factory) { transportFactory = std::move(factory); }

    /** The parts of each page (the table part is the one made last, null before makeTable). */
    LoudnessUpdatePageParts getUpdatePageParts();
    LoudnessAboutPageParts getAboutPageParts();

    LoudnessUpdateTable& getTableModel() noexcept { return tableModel; }
    juce::TableListBox* getTable() noexcept { return table.get(); }
    juce::TextButton& getCheckButton() noexcept { return checkButton; }
    juce::Label& getDescription() noexcept { return description; }
    juce::Label& getMaker() noexcept { return maker; }
    juce::HyperlinkButton& getWebLink() noexcept { return webLink; }
    juce::HyperlinkButton& getDocsLink() noexcept { return docsLink; }
    juce::ImageComponent& getLogo() noexcept { return logo; }
    /** Null when there is no format image. */
    juce::ImageComponent* getFormatImage() noexcept { return hasFormatImage ? &format : nullptr; }

    /** The text of the "Check for updates .." button. */
    static constexpr const char* checkButtonText = "Check for updates ..";
    /** Height of the UI font of the links and lines. */
    static constexpr float uiFontHeight = 13.0f;

private:
    static void setUpLink(juce::HyperlinkButton& link, const juce::String& address,
                          juce::Justification justification, juce::Colour colour);

    LoudnessInterfaceManager& editor;
    LoudnessUpdateSettings settings;
    TransportFactory transportFactory;
    LoudnessUpdateTable tableModel;
    std::unique_ptr<juce::TableListBox> table;
    juce::ImageComponent logo;
    juce::ImageComponent format;
    bool hasFormatImage = false;
    juce::TextButton checkButton{checkButtonText};
    juce::Label description;
    juce::Label maker;
    juce::HyperlinkButton webLink;
    juce::HyperlinkButton docsLink;
};
} // namespace ryx
