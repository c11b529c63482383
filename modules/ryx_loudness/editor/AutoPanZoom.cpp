/*
 * Moves a view rectangle smoothly towards the areas in focus, or towards the padded fallback when
 * there are none. setFocus stores areas with a hold time; advance ages them by dt seconds, drops
 * the expired ones, takes its goal from computeTarget, widens that to the aspect ratio and moves
 * bounds one step along a damped spring. Velocity persists between calls, so a jumping target
 * bends the motion instead of restarting it.
 */
#include <ryx_loudness/editor/AutoPanZoom.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace auto_pan_zoom
{
/** `r` grown by `padding` on every side, width and height at least 0. */
juce::Rectangle<float> padded(juce::Rectangle<float> r, float padding)
{
    return {r.getX() - padding, r.getY() - padding, std::max(0.0f, r.getWidth() + 2.0f * padding),
            std::max(0.0f, r.getHeight() + 2.0f * padding)};
}

bool hasArea(juce::Rectangle<float> r)
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}
} // namespace auto_pan_zoom

void AutoPanZoom::setFocus(const char* name, juce::Rectangle<float> r)
{
    if (!enabled || name == nullptr || r.getX() < 0.0f || r.getY() < 0.0f || r.getWidth() <= 0.0f ||
        r.getHeight() <= 0.0f)
        return;
    for (auto& focus : focusList)
    {
        if (focus.name == name)
        {
            focus.bounds = r;
            // A repeated name restarts its hold time, so a focus set again before it expires stays
            // in the union.
            focus.remainingSeconds = holdSeconds;
            return;
        }
    }
    focusList.push_back({name, r, holdSeconds});
}

juce::Rectangle<float> AutoPanZoom::computeTarget(juce::Rectangle<float> fallback) const
{
    if (focusList.empty())
        return auto_pan_zoom::padded(fallback, fallbackPadding);

    auto u = focusList.front().bounds;
    for (std::size_t i = 1; i < focusList.size(); ++i)
    {
        const auto& r = focusList[i].bounds;
        if (!auto_pan_zoom::hasArea(r))
            continue;
        u = auto_pan_zoom::hasArea(u) ? u.getUnion(r) : r;
    }
    const auto p = auto_pan_zoom::padded(u, focusPadding);
    const auto centre = p.getCentre();
    const float zoom = std::max(maxZoom, 1.0f);
    // Limits the magnification: with a fallback 800 wide and a zoom of 4, the width stays at least
    // 200 however small the focus.
    const float width = std::max({p.getWidth(), fallback.getWidth() / zoom, minWidth});
    const float height = std::max(p.getHeight(), std::max(fallback.getHeight() / zoom, 1.0f));
    return juce::Rectangle<float>(width, height).withCentre(centre);
}

juce::Rectangle<float> AutoPanZoom::advance(double dt, juce::Rectangle<float> fallback, float aspect)
{
    // Without an area yet, the view starts at the padded fallback instead of growing out of
    // nothing.
    if (!auto_pan_zoom::hasArea(bounds))
        bounds = auto_pan_zoom::padded(fallback, fallbackPadding);

    for (auto& focus : focusList)
        focus.remainingSeconds -= dt;
    focusList.erase(std::remove_if(focusList.begin(), focusList.end(),
                                   [](const Focus& focus) { return focus.remainingSeconds <= 0.0; }),
                    focusList.end());

    auto target = computeTarget(fallback);
    if (target.getWidth() > 0.0f && target.getHeight() > 0.0f && aspect > 0.0f)
    {
        const auto centre = target.getCentre();
        // Only the shorter side grows, so the target stays covered: 200 x 100 becomes 200 x 200
        // for aspect 1 and 400 x 100 for aspect 4.
        if (aspect < target.getWidth() / target.getHeight())
            target.setHeight(target.getWidth() / aspect);
        else
            target.setWidth(target.getHeight() * aspect);
        target = target.withCentre(centre);
    }

    const float step = static_cast<float>(dt);
    const float w0 = 6.2831855f * frequency;
    const float current[4] = {bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()};
    const float wanted[4] = {target.getX(), target.getY(), target.getWidth(), target.getHeight()};
    float next[4] = {};
    bool finite = true;
    for (int i = 0; i < 4; ++i)
    {
        // Velocity is updated first and the position then uses the new value (semi-implicit
        // Euler), which damps better than using the old one.
        velocity[i] += step * (-(w0 * w0) * (current[i] - wanted[i]) - 2.0f * damping * w0 * velocity[i]);
        next[i] = current[i] + step * velocity[i];
        finite = finite && std::isfinite(next[i]);
    }
    if (finite)
    {
        for (int i = 2; i < 4; ++i)
        {
            if (next[i] < 1.0f)
            {
                // Stopping the velocity too keeps a collapsing side from pushing further below 1.
                next[i] = 1.0f;
                velocity[i] = 0.0f;
            }
        }
        bounds = {next[0], next[1], next[2], next[3]};
    }
    return bounds;
}
} // namespace ryx
