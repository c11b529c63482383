/*
 * Adds up widths and gaps first, then places the components left to right from the computed start.
 */
#include <ryx_loudness/framework/PluginComponentRow.h>

namespace ryx
{
void ComponentRow::layout()
{
    if (components.empty() || parent == nullptr)
        return;

    int total = 0;
    for (auto* component : components)
        total += gap + (component != nullptr ? component->getWidth() : 0);

    // With a parent width of 300, gap 5 and widths 40 and 60, total is 110 and x starts at 190;
    // the second component ends at 295.
    int x = parent->getWidth() - total;
    for (auto* component : components)
    {
        if (component == nullptr)
        {
            x += gap;
            continue;
        }
        component->setTopLeftPosition(x, 5);
        component->toFront(false);
        x += component->getWidth() + gap;
    }
}
} // namespace ryx
