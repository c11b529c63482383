/*
 * Opens the GUI's alerts, call-outs, colour selectors and file choosers, or leaves them to a
 * substitute. Callers reach a provider through current(), which reads one static pointer and falls
 * back to a built-in instance when it is null. ScopedOverride swaps that pointer and later puts
 * the former value back, so overrides must end in the reverse order of their creation and must not
 * outlive their provider.
 */
#include <ryx_loudness/pages/LoudnessDialogProvider.h>

namespace ryx
{
LoudnessDialogProvider::AlertAnswer LoudnessDialogProvider::runAlert(const AlertRequest& request)
{
    const auto& options = request.options;
    juce::AlertWindow window(options.getTitle(), options.getMessage(), options.getIconType(),
                             options.getAssociatedComponent());
    if (request.lookAndFeel != nullptr)
        window.setLookAndFeel(request.lookAndFeel);
    if (request.textFieldName.isNotEmpty())
    {
        window.addTextEditor(request.textFieldName, request.textFieldInitial, request.textFieldLabel);
        // The field takes the focus once the modal loop shows the window.
        juce::MessageManager::callAsync(
            [field =
                 juce::Component::SafePointer<juce::TextEditor>(window.getTextEditor(request.textFieldName))]
            {
                // The window may be gone before this message runs; the SafePointer is then null
                // and nothing is touched.
                if (field != nullptr && field->isShowing())
                    field->grabKeyboardFocus();
            });
    }

    const int count = options.getNumButtons();
    for (int i = 0; i < count; ++i)
    {
        // Three buttons return 1, 2 and 0; a lone button returns 0.
        const int result = i + 1 < count ? i + 1 : 0;
        juce::KeyPress key;
        // A lone button is first and last at once; this test wins, so it gets Return and no Escape
        // key.
        if (i == 0)
            key = juce::KeyPress(juce::KeyPress::returnKey);
        else if (i == count - 1)
            key = juce::KeyPress(juce::KeyPress::escapeKey);
        window.addButton(options.getButtonText(i), result, key);
    }

    // Where modal loops are not permitted the window never runs: the result stays 0 and the text
    // is the field's initial content.
    AlertAnswer answer;
#if JUCE_MODAL_LOOPS_PERMITTED
    answer.result = window.runModalLoop();
#endif
    if (request.textFieldName.isNotEmpty())
        answer.text = window.getTextEditorContents(request.textFieldName);
    window.setLookAndFeel(nullptr);
    return answer;
}

juce::CallOutBox* LoudnessDialogProvider::launchCallOut(std::unique_ptr<juce::Component> content,
                                                        juce::Rectangle<int> screenArea,
                                                        juce::Component* parent)
{
    if (content == nullptr)
        return nullptr;
    return &juce::CallOutBox::launchAsynchronously(std::move(content), screenArea, parent);
}

std::unique_ptr<juce::ColourSelector> LoudnessDialogProvider::createColourSelector(int flags)
{
    return std::make_unique<juce::ColourSelector>(flags);
}

juce::File LoudnessDialogProvider::chooseFile(const FileRequest& request)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser(request.title, request.initial, request.patterns);
    const bool chosen = request.save ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen();
    return chosen ? chooser.getResult() : juce::File();
#else
    juce::ignoreUnused(request);
    return {};
#endif
}

LoudnessDialogProvider*& LoudnessDialogProvider::installed()
{
    static LoudnessDialogProvider* provider = nullptr;
    return provider;
}

LoudnessDialogProvider& LoudnessDialogProvider::current()
{
    static LoudnessDialogProvider standard;
    auto* provider = installed();
    return provider != nullptr ? *provider : standard;
}

LoudnessDialogProvider::ScopedOverride::ScopedOverride(LoudnessDialogProvider& provider)
    : previous(installed())
{
    // The initialiser has already saved the old pointer, so this write loses nothing.
    installed() = &provider;
}

LoudnessDialogProvider::ScopedOverride::~ScopedOverride()
{
    installed() = previous;
}
} // namespace ryx
