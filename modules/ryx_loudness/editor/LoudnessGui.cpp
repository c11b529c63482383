#include <ryx_loudness/editor/LoudnessGui.h>

namespace ryx
{
LoudnessGui::LoudnessGui(LoudnessAudioProcessor& processor)
    : audioProcessor(processor)
{
    observerName = "LoudnessGui";
    setSize(800, 420);
}

LoudnessGui::~LoudnessGui() = default;

void LoudnessGui::updateCopyButton() {}

void LoudnessGui::refreshPage() {}

void LoudnessGui::handleCommandMessage(int command)
{
    if (command == 0 || command == 1)
        ++commandCounts[static_cast<size_t>(command)];
}

int LoudnessGui::getCommandCount(int command) const noexcept
{
    return command == 0 || command == 1 ? commandCounts[static_cast<size_t>(command)] : 0;
}
} // namespace ryx
