/*
 * Fans commands out to the listed editors with one mutex held for the whole loop, so remove()
 * waits until a running post is done. Value and full refreshes are merged through per-editor
 * pending flags, while postToAll() queues each command it is given.
 */
#include <ryx_loudness/processor/LoudnessEditorCommands.h>

#include <algorithm>

namespace ryx
{
namespace
{
void postGuarded(LoudnessEditorCommandTarget& editor, std::atomic<bool>& pending, int command)
{
    // Setting and testing the flag in one step lets just one of several threads post. The flag is
    // set before the post, so the editor cannot clear it too early and leave it stuck at true.
    if (!pending.exchange(true))
        editor.postEditorCommand(command);
}
} // namespace

void LoudnessOpenEditors::add(LoudnessEditorCommandTarget* editor)
{
    if (editor == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    if (std::find(editors.begin(), editors.end(), editor) == editors.end())
        editors.push_back(editor);
}

void LoudnessOpenEditors::remove(LoudnessEditorCommandTarget* editor)
{
    const std::lock_guard<std::mutex> lock(mutex);
    editors.erase(std::remove(editors.begin(), editors.end(), editor), editors.end());
}

int LoudnessOpenEditors::size() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(editors.size());
}

LoudnessEditorCommandTarget* LoudnessOpenEditors::first() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return editors.empty() ? nullptr : editors.front();
}

void LoudnessOpenEditors::postValuesChanged()
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto* editor : editors)
        postGuarded(*editor, editor->valuesPending, valuesChanged);
}

void LoudnessOpenEditors::postFullRefresh()
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto* editor : editors)
    {
        // Each command has its own flag, so a waiting value update does not hold back the full
        // refresh.
        postGuarded(*editor, editor->fullRefreshPending, fullRefresh);
        postGuarded(*editor, editor->valuesPending, valuesChanged);
    }
}

void LoudnessOpenEditors::postToAll(int command)
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto* editor : editors)
        editor->postEditorCommand(command);
}
} // namespace ryx
