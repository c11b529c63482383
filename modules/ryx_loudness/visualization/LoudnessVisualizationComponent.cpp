/*
 * Connects the plot to its render surface, the engine, the mouse and the meter, leaving the
 * drawing of frames to other code. Construction attaches to the manager, prepares the label
 * metrics, joins the surface and starts the timer; destruction stops the timer and leaves the
 * surface before it detaches. The message thread hands the plot area, component size and mouse
 * position to the render thread under m_handOverMutex, and reads back role rectangles and
 * axis-label sizes under the same lock. Meter numbers take another path: they are published into
 * the meter's record under its own mutex, then the timer compares them with the shown ones and
 * repaints if needed. Mouse events caught by the overlay return to this component's handlers,
 * which pass most of them to the drag handler.
 */
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginGlobals.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
/** Meter numbers closer than this are shown as they are (dB). */
constexpr float kVisualizationMeterRepaintStep = 0.01f;

// The equality test has to stay: a silent meter holds -inf, and -inf minus -inf is NaN, which is
// never below the step. Without it two equal infinities would count as a change on each tick.
bool visualizationMeterNumberUnchanged(float shown, float fresh) noexcept
{
    return shown == fresh || std::abs(shown - fresh) < kVisualizationMeterRepaintStep;
}
} // namespace

//==================================================================================================
LoudnessVisualizationComponent::LoudnessVisualizationComponent(LoudnessInterfaceManager& interfaceManager,
                                                               LoudnessRenderSurface& renderSurface)
    : LoudnessVisualizationComponent(interfaceManager, renderSurface,
                                     std::unique_ptr<LoudnessRenderSurface>{})
{
}

// The pointer must not be null, since it is dereferenced here. Passing std::move(owned) only binds
// a reference; ownership moves later, in the target constructor's initialiser, so *owned is valid
// whichever argument is evaluated first.
LoudnessVisualizationComponent::LoudnessVisualizationComponent(LoudnessInterfaceManager& interfaceManager,
                                                               std::unique_ptr<LoudnessRenderSurface>&& owned)
    : LoudnessVisualizationComponent(interfaceManager, *owned, std::move(owned))
{
}

// Moving the unique_ptr does not move the surface itself, so renderSurface still refers to it
// afterwards. ownedSurface is the first member declared and so the last destroyed, which keeps the
// reference valid while the other members go.
LoudnessVisualizationComponent::LoudnessVisualizationComponent(LoudnessInterfaceManager& interfaceManager,
                                                               LoudnessRenderSurface& renderSurface,
                                                               std::unique_ptr<LoudnessRenderSurface>&& owned)
    : ownedSurface(std::move(owned))
    , surface(renderSurface)
    , manager(interfaceManager)
    , m_peakMeter(&interfaceManager)
{
    // 1. Name, defaults (member initialisers), ranges.
    observerName = "LoudnessVisualizationComponent";
    // Runs before the renderer is registered, so no frame can meet half-filled ranges.
    resetValueRanges();
    m_geometryCache.max_load_factor(1.0f);

    // 2. The meter is built with the editor's manager (member). 3. Attach: the bundle arrives
    // and interfacesChanged registers the engine listener.
    manager.attachObserver(this);

    // 4.
    setOpaque(true);
    setName("LoudnessVisualizationComponent");
    setComponentID("LoudnessVisualizationComponent");

    // The label metrics are the render thread's once the renderer is registered: made here
    // before it is.
    updateLabelMetrics();

    // 5. From the next frame on the editor calls this renderer.
    surface.addRenderer(this);

    // 6.
    m_overlay.setComponentID("LoudnessThresholdOverlay");
    installOverlayHandlers();
    addAndMakeVisible(m_overlay);
    // false leaves the keyboard focus where it is.
    m_overlay.toFront(false);

    // 7.
    startTimer(kTimerIntervalMs);
}

// The timer stops first, so no tick can start a meter update during the teardown. Leaving the
// surface comes before the detach and before the members are destroyed, because a frame uses both
// the engine and those members.
LoudnessVisualizationComponent::~LoudnessVisualizationComponent()
{
    stopTimer();
    stopRendering();
    manager.detachObserver(this);
}

void LoudnessVisualizationComponent::stopRendering()
{
    surface.removeRenderer(this);
}

// The overlay lies above the plot and would otherwise keep the events it takes. Its handlers
// capture this, which is sound because the overlay is a member and cannot outlive the component.
// Hit-test points need no conversion, as resized() gives the overlay the component's origin and
// size.
void LoudnessVisualizationComponent::installOverlayHandlers()
{
    // The overlay takes a click only over a published item, and only where items can be edited.
    if constexpr (RyxProduct::limiterBuild)
        m_overlay.onHitTest = [this](juce::Point<float> point)
        { return m_dragHandler.hitTestItems(point).has_value(); };
    else
        m_overlay.onHitTest = [](juce::Point<float>) { return false; };
    m_overlay.onMouseDown = [this](const juce::MouseEvent& e) { mouseDown(e); };
    m_overlay.onMouseDrag = [this](const juce::MouseEvent& e) { mouseDrag(e); };
    m_overlay.onMouseUp = [this](const juce::MouseEvent& e) { mouseUp(e); };
    m_overlay.onMouseDoubleClick = [this](const juce::MouseEvent& e) { mouseDoubleClick(e); };
    // JUCE shows the cursor of the component under the mouse, here the overlay. The plot's cursor
    // is therefore copied across, and only after mouseMove has had its chance to change it.
    m_overlay.onMouseMove = [this](const juce::MouseEvent& e)
    {
        mouseMove(e);
        m_overlay.setMouseCursor(getMouseCursor());
    };
    m_overlay.onMouseExit = [this](const juce::MouseEvent& e)
    {
        mouseExit(e);
        m_overlay.setMouseCursor(juce::MouseCursor::NormalCursor);
    };
}

//==================================================================================================
void LoudnessVisualizationComponent::interfacesAboutToChange()
{
    // Unregisters from the engine that was really registered with, not from whatever loudness
    // points to now. Clearing the pointer makes a repeated call do nothing, which matters because
    // managerDetached comes through here too.
    if (listenedEngine != nullptr)
        listenedEngine->removeListener(this);
    listenedEngine = nullptr;
}

// Expects interfacesAboutToChange to have run for the previous bundle: listenedEngine is
// overwritten here without removing the listener from the old engine. With no engine in the new
// bundle nothing is registered and listenedEngine stays null.
void LoudnessVisualizationComponent::interfacesChanged()
{
    if (loudness != nullptr)
    {
        loudness->addListener(this);
        listenedEngine = loudness;
    }
    // The label font comes from the (new) look-and-feel manager: the next frame reloads it;
    // the layout gets the label sizes of that font now.
    m_labelFontStale.store(true);
    // A temporary font is measured because m_labelFont belongs to the render thread once the
    // renderer is registered.
    if (lookAndFeelManager != nullptr)
        publishAxisLabelSize(axisLabelSizeOf(
            lookAndFeelManager->getMonospacedFont(kLabelFontHeight * PluginGlobals::getScaleFactorAxis())));
}

void LoudnessVisualizationComponent::managerDetached(LoudnessInterfaceManager*)
{
    interfacesAboutToChange();
}

//==================================================================================================
void LoudnessVisualizationComponent::publishMeterValues()
{
    if (loudness == nullptr)
        return;
    // The engine keeps no limiter-ceiling level of its own: the ceiling line stays hidden.
    const PeakGRMeter::Numbers numbers{{loudness->latestOutputPeak.load(std::memory_order_relaxed),
                                        loudness->windowedOutputPeak.load(std::memory_order_relaxed),
                                        -kInfinity, loudness->getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION),
                                        0.0f}};
    auto& record = m_peakMeter.getRecord();
    // The numbers are gathered before the lock, so it is held only for the copy. It keeps the five
    // values and the fresh flag consistent between the two threads that publish and the timer that
    // consumes. Numbers not yet consumed are simply overwritten: the latest set wins.
    const std::lock_guard<std::mutex> lock(record.mutex);
    record.pending = numbers;
    record.fresh = true;
}

void LoudnessVisualizationComponent::timerCallback()
{
    publishMeterValues();
    auto& record = m_peakMeter.getRecord();
    PeakGRMeter::Numbers fresh;
    {
        const std::lock_guard<std::mutex> lock(record.mutex);
        // Without an engine publishMeterValues returns early, so there may be nothing new; the
        // meter then keeps what it shows.
        if (!record.fresh)
            return;
        fresh = record.pending;
        record.fresh = false;
    }
    // The negated test also catches NaN. A hold of 1.2 stays, while 0 or -0.3 becomes -inf. This
    // comes before the comparison, so a hold that moves about below 0 causes no repaint.
    if (!(fresh[1] > 0.0f))
        fresh[1] = -kInfinity;

    // The comparison is with the shown numbers, not with the previous tick's, so slow drift still
    // gets through. With -6.000 shown, -6.006 is ignored and the shown value stays; a following
    // -6.012 is 0.012 away and repaints. One changed number is enough to replace all five.
    bool unchanged = true;
    for (size_t i = 0; i < fresh.size(); ++i)
        unchanged = unchanged && visualizationMeterNumberUnchanged(record.shown[i], fresh[i]);
    if (unchanged)
        return;
    record.shown = fresh;
    m_peakMeter.repaint();
}

//==================================================================================================
void LoudnessVisualizationComponent::setVisualizationArea(const juce::Rectangle<float>& area)
{
    {
        // These four change together so that a frame cannot pair the new area with old role
        // rectangles. The new generation tells a frame already under way that its rectangles
        // belong to an earlier area. The lock ends before the surface is called, since std::mutex
        // is not recursive and the getters here take it as well.
        const std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_visualizationArea = area;
        m_cachedImageValid = false;
        m_publishedRoleRects = {};
        ++m_areaGeneration;
    }
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // Without a size the scale below would divide by zero. The area is stored, but the surface
    // hears nothing of it, and resized() does not repeat the hand-over: set the area again once
    // the component has a size.
    if (width <= 0.0f || height <= 0.0f)
        return;
    // Render pixels per component pixel, for each axis. A component 800 wide on a 1600-pixel
    // target gives sx = 2; an area at x 100 and 600 wide then has its centre at 200 + 600 = 800
    // and a rectangle from 200, 1200 wide.
    const float sx = static_cast<float>(surface.getRenderWidth()) / width;
    const float sy = static_cast<float>(surface.getRenderHeight()) / height;
    surface.setCentre(
        {area.getX() * sx + area.getWidth() * sx / 2.0f, area.getY() * sy + area.getHeight() * sy / 2.0f});
    const juce::Rectangle<float> hud{area.getX() * sx, area.getY() * sy, area.getWidth() * sx,
                                     area.getHeight() * sy};
    if (hud != surface.getHudRect())
        surface.setHudRect(hud);
}

void LoudnessVisualizationComponent::setVisualizationAreaToBounds()
{
    setVisualizationArea({0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())});
}

juce::Rectangle<float> LoudnessVisualizationComponent::getVisualizationArea() const
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_visualizationArea;
}

juce::Rectangle<float>
LoudnessVisualizationComponent::getAreaWithoutAxisLabels(juce::Rectangle<float> area) const
{
    if (loudness == nullptr)
        return area;
    const bool axis = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS);
    const bool altAxis = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS);
    bool lessWidth = false, lessHeight = false;
    // Orientation 1 swaps the axes, so the same switch takes space from the other dimension: with
    // only the main axis shown, orientation 0 loses width and orientation 1 loses height. An
    // orientation other than these two leaves the area whole.
    switch (loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION))
    {
        case 0:
            lessWidth = axis;
            lessHeight = altAxis;
            break;
        case 1:
            lessWidth = altAxis;
            lessHeight = axis;
            break;
        default:
            return area;
    }
    const auto labels = juce::Point<float>{getAxisLabelWidth(), getAxisLabelHeight()};
    // setWidth and setHeight keep the top-left corner, so the label space comes off the right and
    // the bottom. An area 40 wide with labels of 60 ends at 0 instead of -20.
    if (lessWidth)
        area.setWidth(std::max(0.0f, area.getWidth() - labels.x));
    if (lessHeight)
        area.setHeight(std::max(0.0f, area.getHeight() - labels.y));
    return area;
}

LoudnessVisualizationComponent::RoleRects LoudnessVisualizationComponent::getRoleRects() const
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_publishedRoleRects;
}

float LoudnessVisualizationComponent::getAxisLabelWidth() const
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_publishedAxisLabelSize.x;
}

float LoudnessVisualizationComponent::getAxisLabelHeight() const
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_publishedAxisLabelSize.y;
}

void LoudnessVisualizationComponent::publishAxisLabelSize(juce::Point<float> size)
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    m_publishedAxisLabelSize = size;
}

void LoudnessVisualizationComponent::resetValueRanges()
{
    for (auto& group : m_valueRanges)
        group.fill({-kInfinity, kInfinity});
}

// The layout modes are read from the parameters on each call, so the answer can be ahead of the
// last drawn frame.
int LoudnessVisualizationComponent::getPanelCount() const
{
    return loudness != nullptr ? countPanels(RyxProduct::kind, LoudnessLayoutModes::fromParams(*loudness))
                               : 0;
}

int LoudnessVisualizationComponent::getPanelIndex(MeasurementType role) const
{
    return loudness != nullptr
               ? panelIndexOf(RyxProduct::kind, LoudnessLayoutModes::fromParams(*loudness), role)
               : -1;
}

//==================================================================================================
void LoudnessVisualizationComponent::resized()
{
    {
        // The render thread takes the size from this copy under the lock instead of asking the
        // component, whose bounds belong to the message thread.
        const std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_cachedImageValid = false;
        m_handOverSize = {getWidth(), getHeight()};
    }
    m_overlay.setBounds(0, 0, getWidth(), getHeight());
}

// Events may arrive from the overlay, so the position is first converted to this component's
// coordinates.
void LoudnessVisualizationComponent::storeMousePosition(const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo(this).position;
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    m_mousePosition = position;
}

// An infinite position lies inside no finite rectangle, so it serves as "no mouse" without a
// separate flag.
void LoudnessVisualizationComponent::forgetMousePosition()
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    m_mousePosition = {kInfinity, kInfinity};
}

juce::Point<float> LoudnessVisualizationComponent::getMousePosition() const
{
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_mousePosition;
}

void LoudnessVisualizationComponent::mouseMove(const juce::MouseEvent& e)
{
    m_dragHandler.mouseMove(e);
}

void LoudnessVisualizationComponent::mouseExit(const juce::MouseEvent& e)
{
    m_dragHandler.mouseExit(e);
}

// JUCE sends drags in place of moves while a button is held, so they are forwarded in every
// product, not only where items can be dragged.
void LoudnessVisualizationComponent::mouseDrag(const juce::MouseEvent& e)
{
    m_dragHandler.mouseDrag(e);
}

void LoudnessVisualizationComponent::mouseUp(const juce::MouseEvent& e)
{
    m_dragHandler.mouseUp(e);
}

// Outside the limiter product a press starts no drag and only refreshes the stored position. The
// choice is made at compile time.
void LoudnessVisualizationComponent::mouseDown(const juce::MouseEvent& e)
{
    if constexpr (RyxProduct::limiterBuild)
        m_dragHandler.mouseDown(e);
    else
        storeMousePosition(e);
}

void LoudnessVisualizationComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if constexpr (RyxProduct::limiterBuild)
        m_dragHandler.mouseDoubleClick(e);
    else
        storeMousePosition(e);
}

} // namespace ryx
