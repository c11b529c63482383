#pragma once

// The plot of the editor: one component over the editor's content area whose pixels the
// editor's OpenGL render thread draws through the renderer operations below, with the mouse
// interaction of the plot, a transparent overlay child and the peak and gain-reduction meter
// that a 16 ms timer feeds.

#include <RyxProduct.h>

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/engine/LoudnessListener.h>
#include <ryx_loudness/engine/history/LoudnessSnapshots.h>
#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/renderer/LoudnessFrameRenderer.h>
#include <ryx_loudness/visualization/LoudnessGeometryCacheKey.h>
#include <ryx_loudness/visualization/LoudnessPanelLayout.h>
#include <ryx_loudness/visualization/LoudnessRangeDragMath.h>
#include <ryx_loudness/visualization/LoudnessRenderContext.h>
#include <ryx_loudness/visualization/LoudnessRenderSurface.h>
#include <ryx_loudness/visualization/LoudnessThresholdOverlayComponent.h>
#include <ryx_loudness/visualization/LoudnessValueRangeRules.h>
#include <ryx_loudness/visualization/PeakGRMeter.h>
#include <ryx_loudness/visualization/limiter/LoudnessHistoryGraph.h>
#include <ryx_loudness/visualization/limiter/LoudnessThresholds.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ryx
{
class LoudnessAudioProcessorEditor;
class LoudnessInterfaceManager;
class LoudnessVisualizationComponent;

/** Features of the plot that no product compiles. */
class LoudnessVisualizationComponentOptimizerFeature;
class LoudnessVisualizationComponentDetectorEQFeature;

/** What drawRasterFX hands to the panel drawing, on its stack for one frame. */
struct LoudnessFrameRecord
{
    juce::Rectangle<float> plot; ///< render pixels, y up
    LoudnessRenderContext& context;
    LoudnessVisualizationComponent& component;
    bool showContour = false;
    bool horizontal = false; ///< int `rasterOrientation` 1
    int rasterType = 0;
    bool roleDrawerFlag = false; ///< for the role drawers; false at the start of every frame
};

/**
    Built by the main view with the editor; owned by the main view. Construction, destruction,
    the timer, the mouse handlers and the layout functions run on the message thread; the
    Renderer operations on the editor's render thread under its frame mutex.
*/
class LoudnessVisualizationComponent
    : public LoudnessInterfaceObserver,
      public LoudnessListener,
      public PluginOptionalBase<LoudnessVisualizationComponentOptimizerFeature, false>,
      public PluginOptionalBase<LoudnessVisualizationComponentDetectorEQFeature, false>,
      public LoudnessFrameRenderer,
      public juce::Component,
      public juce::Timer
{
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    /** Meter feed period, ms. */
    static constexpr int kTimerIntervalMs = 16;
    /** Plot text height before the UI scale, px. */
    static constexpr float kLabelFontHeight = 13.0f;
    static constexpr int kValueRangeGroups = 8;
    using ValueRanges = std::array<std::array<LoudnessValueRange, kMeasurementTypeCount>, kValueRangeGroups>;

    /** A hoverable (in the limiter product draggable) item of the plot, published by the panel
        drawers. */
    using TextItem = LoudnessTextItem;

    /** Hover and dragging state. In every product moving the mouse records its position and
        clears the tooltip, and leaving the plot forgets the position; only the limiter product
        hit-tests the published items, shows their tooltips and drags them into parameters.
        Message thread (the item vectors: see below). */
    class RangeDragHandler
    {
    public:
        explicit RangeDragHandler(LoudnessVisualizationComponent& owner)
            : owner(owner)
        {
        }
        void mouseMove(const juce::MouseEvent& e);
        void mouseExit(const juce::MouseEvent& e);
        /** Limiter product: starts a drag of the item under the left button. */
        void mouseDown(const juce::MouseEvent& e);
        /** While a drag is active: the new pair, written (limiter product) and shown. */
        void mouseDrag(const juce::MouseEvent& e);
        void mouseUp(const juce::MouseEvent& e);
        /** Limiter product: restores the parameters of the item under the left button. */
        void mouseDoubleClick(const juce::MouseEvent& e);
        bool isActive() const noexcept { return state.active; }
        const rangedrag::DragState& getDragState() const noexcept { return state; }

        /** Limiter product: the published item under `point` (the last drawn wins) with the
            drag mode it grabs; empty when editing is not possible. */
        std::optional<std::pair<TextItem, int>> hitTestItems(juce::Point<float> point);
        /** Limiter product: writes the pair to the item's parameters, each clamped to its host
            parameter's range. */
        void applyValues(const TextItem& item, float low, float high);

        /** Front (message thread) and back (render thread) hover items; swapped under the
            mutex by prepareRender. */
        std::vector<TextItem> m_hoverItems;
        std::vector<TextItem> m_hoverItemsBack;
        std::mutex m_hoverItemsMutex;

    private:
        void showTooltip(const TextItem& item, float low, float high, juce::Point<float> position);
        float defaultValueOf(int index) const;

        LoudnessVisualizationComponent& owner;
        rangedrag::DragState state;
    };

    /** The tooltip the drag handler shows; its text is empty when there is none. */
    struct Tooltip
    {
        juce::String text;
        juce::Point<float> position{kInfinity, kInfinity};
        juce::Rectangle<float> area;
    };

    /** Texts the render thread publishes for the 2D pass. */
    struct ValueLabels
    {
        /** The three status lists, then the hover list (the tooltip, else the frame's hover
            texts as one text of lines). */
        std::array<std::vector<juce::String>, 4> statusLines;
        /** The frame's hover texts one by one, in the order they were added, each once. */
        std::vector<juce::String> hoverTexts;
        /** Where the tooltip is (component pixels; infinite when none) and the area the hover
            box keeps clear of. */
        juce::Point<float> tooltipPosition{kInfinity, kInfinity};
        juce::Rectangle<float> tooltipArea;
    };

    /** What drawValueLabels draws and where. */
    struct ValueLabelContext
    {
        juce::Rectangle<float> area; ///< component pixels
        bool status = true;          ///< the three status lists
        bool hover = true;           ///< the hover list
        juce::Point<float> mouse{kInfinity, kInfinity};
    };

    /** Geometry kept between frames by the panel drawers. */
    struct GeometryEntry
    {
        std::vector<float> first;
        std::vector<float> second;
        std::uint64_t stamp = 0;
    };

    /** GPU work of a panel drawer (the records are reused from frame to frame). */
    struct QuadBatchRecord
    {
        juce::Rectangle<float> rect;
        juce::uint32 colour = 0;
        int textureRow = 0, bucketCount = 0, bucketOffset = 0;
        /** The row the record was last drawn for. */
        MeasurementType type = MEASUREMENT_SOURCE;
        /** Per column: the level (dB) or, in the limiter's loudness histograms, the value. */
        std::vector<float> levels;
        /** Per column the four shader floats. */
        std::vector<float> texels;
        /** Limiter loudness histograms: the greatest column value of the record's last use. */
        float greatestValue = 0.0f;
    };

    /** A hover test of one drawn item (render pixels, y up). */
    struct HoverQuery
    {
        juce::Rectangle<float> item;
        /** Where the mouse must be; empty: m_panelRect. */
        juce::Rectangle<float> bounds;
        /** 0: inside the item, band over the bounds' width; 1: the same, band over the bounds'
            height; 2: the item's rows, guide at its right edge; 3: the item's columns, guide at
            its top. */
        int mode = 0;
    };

    /** The editor's plot: renders through the editor and attaches to its interface manager
        (defined with the editor's surface, LoudnessEditorRenderSurface.cpp). */
    explicit LoudnessVisualizationComponent(LoudnessAudioProcessorEditor* editor);
    /** The same with any manager and surface (the surface outlives the component). */
    LoudnessVisualizationComponent(LoudnessInterfaceManager& manager, LoudnessRenderSurface& surface);
    ~LoudnessVisualizationComponent() override;

    LoudnessVisualizationComponent(const LoudnessVisualizationComponent&) = delete;
    LoudnessVisualizationComponent& operator=(const LoudnessVisualizationComponent&) = delete;

    //==============================================================================================
    // Interface observer
    void interfacesAboutToChange() override;
    void interfacesChanged() override;
    void managerAttached(LoudnessInterfaceManager*) override {}
    void managerDetached(LoudnessInterfaceManager* manager) override;

    //==============================================================================================
    // Meter feed
    /** Reads the engine's meter numbers (latest output peak, peak hold, limiter ceiling, gain
        change from float `gainReduction`, 0) into the meter record and marks it fresh. Message
        and render thread. */
    void publishMeterValues();
    /** Every 16 ms: publishes, then copies fresh numbers into the meter's shown ones and
        repaints the meter when one moved by 0.01 or more (a hold not above 0 reads -inf). */
    void timerCallback() override;

    //==============================================================================================
    // Layout (message thread)
    /** The visible plot inside the component (empty hides it); hands the editor its centre
        and rectangle in render pixels. */
    void setVisualizationArea(const juce::Rectangle<float>& area);
    /** The whole component as the plot (the visualization-only view). */
    void setVisualizationAreaToBounds();
    juce::Rectangle<float> getVisualizationArea() const;
    /** `area` less the space of the shown axis labels (by `rasterOrientation`), never below 0.
        Any thread (the label sizes as last published). */
    juce::Rectangle<float> getAreaWithoutAxisLabels(juce::Rectangle<float> area) const;
    /** Every displayed range back to (-inf, +inf). */
    void resetValueRanges();
    /** Limiter product: with an engine, forgets the held peak and minimum of every series of
        its loudness history (the peak lines start afresh); nothing in the other products. */
    void resetHistoryPeak() { m_historyGraph.resetHistoryPeak(); }
    /** Limiter product: full rebuilds of the history graphs' columns so far (0 in the others). */
    int getHistoryGraphRebuilds() const noexcept { return m_historyGraph.getRebuilds(); }
    /** How many role panels the layout shows, and a role's slot (-1: none). */
    int getPanelCount() const;
    int getPanelIndex(MeasurementType role) const;

    //==============================================================================================
    // Renderer (render thread, under the editor's frame mutex)
    using LoudnessFrameRenderer::renderCached;
    /** The editor's content pass: drawRasterFX. */
    void render(unsigned int meterTexture, unsigned int bufferTexture) override;
    /** The frame's GPU pass: status texts, meter feed, contour curves, due history updates,
        value ranges and the panels. The first argument is not used. */
    void drawRasterFX(int unused, int textureBuffer);
    /** Runs the queued GPU tasks, publishes the frame's hover items and texts. */
    void prepareRender() override;
    /** The 2D pass on the editor's cached image. */
    void renderCached(juce::LowLevelGraphicsContext& context) override;
    void renderCached(juce::Graphics& g);
    /** One plain quad of the Source colour over the whole render target. */
    void drawOverlay() override;
    void releaseCache() override;
    void setStatusText(std::string text) override;

    //==============================================================================================
    // Labels (the tooltip that replaces the hover texts: setTooltip / clearTooltip below)
    /** One tick of an axis over `area` (the axis's panel in component pixels, its label row or
        column included): the label when `withLabel` and the axis kind's labels are on, the
        grid line when its lines are on. `range`: (low, high) dB of a value axis, or the low and
        high frequency; `x`: the right edge of a label along y. Render thread. */
    void drawAxisTick(juce::Graphics& g, const PanelAxisSpec& axis, const juce::Rectangle<float>& area,
                      LoudnessValueRange range, float x, float value, bool withLabel);
    /** The published status lists and hover list as boxed texts in `context.area`. */
    void drawValueLabels(juce::Graphics& g, const ValueLabelContext& context, const ValueLabels& labels);
    /** A text at anchor point (x, y) placed by `anchor` (see LoudnessTextBoxLayout.h), boxed or
        not, clamped into `clip` when `clamp`, kept clear of `obstacle` with the hover anchor;
        drawn in m_labelColour and the label font. Returns the width of the text (of the box
        when boxed). */
    float drawTextBox(const juce::Rectangle<float>& clip, juce::Graphics& g, const juce::String& text,
                      float x, float y, int anchor, bool boxed, bool clamp,
                      juce::Rectangle<float> obstacle = {});
    /** While bool `playCalibrationSignal` is on: the two-line hint centred in `area`; returns
        whether it drew. */
    bool drawCalibrationHint(juce::Rectangle<float> area, juce::Graphics& g);
    /** The hash of everything the cached axis image shows (render thread). */
    std::uint64_t computeViewHash();
    const juce::Image& getCachedImage() const noexcept { return m_cachedImage; }
    std::uint64_t getCachedImageHash() const noexcept { return m_cachedImageHash; }
    float getLabelPadding() const noexcept { return m_labelPadding; }
    juce::uint32 getLabelColour() const noexcept { return m_labelColour; }
    void setHoverMarker(juce::Point<float> marker) noexcept { m_hoverMarker = marker; }
    void setHoverBand(juce::Rectangle<float> band, juce::uint32 colour) noexcept
    {
        m_hoverBand = band;
        m_hoverBandColour = colour;
    }

    //==============================================================================================
    // Panels (render thread, inside drawRasterFX)
    using RoleDrawer = std::function<void(int)>;
    /** Divides the current panel rectangle among the transfer strip and the role panels and
        calls each shown role's drawer with its resolved layout mode. */
    void renderRolePanels(LoudnessRenderContext& context, const RoleDrawer& sourceDrawer,
                          const RoleDrawer& targetDrawer, const RoleDrawer& outputDrawer);
    /** The displayed ranges of this frame from the history (gain and contour products). */
    void updateValueRanges(LoudnessEngineHistory& history);
    /** One (displayed, target) pair from a new range. */
    void updateRange(float low, float high, LoudnessValueRange& displayed, LoudnessValueRange& target,
                     bool delta);
    /** The axis step the ranges snap to; -inf without a loudness axis. */
    float getRangeStep(const LoudnessValueRange& range) const;

    //==============================================================================================
    // State read by the panel drawers, the labels and tests
    ValueRanges& getValueRanges() noexcept { return m_valueRanges; }
    using RoleRects = std::array<juce::Rectangle<float>, kMeasurementTypeCount>;
    /** The role panels (component pixels) of the last frame drawn for the current plot area;
        empty ones after the area changed until the next frame. Any thread. */
    RoleRects getRoleRects() const;
    std::vector<PanelAxisSpec>& getPanelAxes() noexcept { return m_panelAxes; }
    const std::array<std::vector<juce::String>, 4>& getStatusLines() const noexcept { return m_statusLines; }
    ValueLabels getPublishedLabels() const;
    /** Frames rendered so far; any thread (the render thread counts them). */
    std::uint64_t getFrameCounter() const noexcept { return m_frameCounter.load(std::memory_order_relaxed); }
    juce::Rectangle<float> getPanelRect() const noexcept { return m_panelRect; }
    void setPanelRect(juce::Rectangle<float> rect) noexcept { m_panelRect = rect; }
    /** The hover band and guide of the current frame. */
    juce::Rectangle<float> getHoverBand() const noexcept { return m_hoverBand; }
    juce::Point<float> getHoverMarker() const noexcept { return m_hoverMarker; }
    /** The panel quad records in use this frame. */
    std::size_t getQuadBatchCount() const noexcept { return m_quadBatchCount; }
    const QuadBatchRecord& getQuadBatch(std::size_t index) const { return m_quadBatches[index]; }
    juce::Point<float> getMousePosition() const;
    /** The width of the vertical-axis labels and the height of the horizontal-axis labels, as
        last published by the constructor, a new bundle or a frame. Any thread. */
    float getAxisLabelWidth() const;
    float getAxisLabelHeight() const;
    /** Render thread (and the constructor): the label metrics the frame draws with. */
    float getLabelLineHeight() const noexcept { return m_labelLineHeight; }
    const juce::Font& getLabelFont() const noexcept { return m_labelFont; }
    /** Limiter product: whether the plot's thresholds and ranges may be edited: never while
        bool `milkMode` is on or the audio-file player loads a file; always while bool
        `showThresholds` is on; otherwise while the parameter context names a float parameter.
        False in the other products. Message and render thread. */
    bool isThresholdEditingAllowed();
    /** Opacity factor (0 .. 1) of the threshold and ceiling bands: 1 while `showThresholds` is
        on, the fading threshold hint after a change, else 0. Any thread. */
    float getThresholdHintAlpha() const;
    /** Whether the threshold and ceiling bands show (and count in the automatic ranges). */
    bool thresholdsVisible() const;
    /** The drag handler's tooltip: the trimmed text at `position` over `area` (component
        pixels); an empty text or a position that is not finite clears it. Message thread. */
    void setTooltip(juce::String text, juce::Point<float> position, juce::Rectangle<float> area);
    void clearTooltip();
    Tooltip getTooltip() const;
    /** Set by a range drag (message thread), read by updateValueRanges. */
    void setRangeDragging(bool dragging) noexcept { m_rangeDragging.store(dragging); }
    bool isRangeDragging() const noexcept { return m_rangeDragging.load(); }
    PeakGRMeter& getPeakMeter() noexcept { return m_peakMeter; }
    LoudnessThresholdOverlayComponent& getOverlay() noexcept { return m_overlay; }
    // What the main view holds the plot by: the meter it places, the overlay it tells clicks
    // by, and the engine the plot draws (null before the bundle has one).
    PeakGRMeter& getPeakGRMeter() noexcept { return m_peakMeter; }
    LoudnessThresholdOverlayComponent& getThresholdOverlay() noexcept { return m_overlay; }
    Loudness* getEngine() const noexcept { return loudness; }
    RangeDragHandler& getDragHandler() noexcept { return m_dragHandler; }
    LoudnessRenderSurface& getSurface() noexcept { return surface; }
    /** The geometry cache: entries found or made here are stamped with the current frame. */
    GeometryEntry& getGeometry(const LoudnessGeometryCacheKey& key);
    std::size_t getGeometryCacheSize() const noexcept { return m_geometryCache.size(); }
    void queueGLTask(std::function<void()> task) { m_glTasks.push_back(std::move(task)); }
    void queuePaintTask(std::function<void(juce::Graphics&)> task)
    {
        m_paintTasks.push_back(std::move(task));
    }
    void setOverlayPainter(std::function<void(juce::Graphics&)> painter)
    {
        m_overlayPainter = std::move(painter);
    }

    //==============================================================================================
    // juce::Component
    void resized() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    /** Stores the event's position relative to this component as the mouse position. */
    void storeMousePosition(const juce::MouseEvent& e);
    void forgetMousePosition();

protected:
    /** Leaves the surface's renderers, after a frame that draws this plot has ended. A derived
        plot calls it first in its destructor, so that no frame reaches its own parts while they
        go; the base destructor calls it again (a second call does nothing). Message thread. */
    void stopRendering();

    // The panel drawers' steps, virtual so that a test can record or replace one.
    /** Label metrics from the label font: line height plus twice the padding, the width of
        " - -140.00 " and twice the line height; publishes the axis-label sizes. Render thread
        (and the constructor before the renderer is registered). */
    virtual void updateLabelMetrics();
    /** Narrows `panel` by the axis-label margins of a panel kind and records its axes. */
    virtual void reserveAxisMargins(juce::Rectangle<float>& panel, MeasurementType kind);
    /** The per-role raster drawing of one frame (or of one limiter column). */
    virtual void renderRasterPanels(LoudnessFrameRecord& frame, int strips);
    /** The transfer-function strip in m_panelRect. */
    virtual void renderTransferFunction(LoudnessRenderContext& context);
    /** Limiter product: the automatic ranges in place of updateValueRanges. */
    virtual void updateAutoRanges(LoudnessEngineHistory& history);
    /** After each frame: the tooltip, else the frame's hover texts, becomes the hover list; the
        frame's hover texts are cleared; the status lists, the hover list and the tooltip's
        position and area are published for renderCached. */
    virtual void publishHoverText();
    /** Limiter product: the history graph of (channel, the context's loudness type, role) in
        `area`, called by the raster drawers with the history mutex held. */
    virtual void renderHistory(LoudnessRenderContext& context, int channel, MeasurementType role,
                               const juce::Rectangle<float>& area);
    /** Limiter product: asks for the threshold and ceiling bands of the role panel the raster
        drawers have just drawn (colour role Source or Target). */
    virtual void requestThresholdBands(LoudnessRenderContext& context, MeasurementType colourRole);

    // The column panels (render thread, inside drawRasterFX).
    /** One row's spectrum (in the limiter product its loudness histogram) as columns in
        m_panelRect: the row's stored snapshot behind when shown, the live one in front and the
        peak hold over it. `channel` is the strip; `alignment` a ChannelType; `extent` the
        panel's outer bounds for the shader. The last argument has no effect. */
    void renderHistogram(LoudnessRenderContext& context, int channel, MeasurementType type, int alignment,
                         const juce::Rectangle<float>& extent, bool flag);
    /** Appends a trimmed, non-empty text to the frame's hover texts once. */
    void addHoverText(juce::String text);
    /** Whether the mouse is over an item; on a hit sets the hover band, its colour and guide. */
    bool hitTestHover(const HoverQuery& query);

private:
    friend class LoudnessThresholds;
    friend class LoudnessHistoryGraph;

    LoudnessVisualizationComponent(LoudnessInterfaceManager& manager,
                                   std::unique_ptr<LoudnessRenderSurface>&& owned);
    LoudnessVisualizationComponent(LoudnessInterfaceManager& manager, LoudnessRenderSurface& surface,
                                   std::unique_ptr<LoudnessRenderSurface>&& owned);

    void resetFrameState(int textureBuffer);
    void appendStatusLines();
    void appendParameterContextLine();
    void appendBufferLine();
    void drawPanelsGainContour(LoudnessRenderContext& context, juce::Rectangle<float> plot);
    void drawPanelsLimiter(LoudnessRenderContext& context, juce::Rectangle<float> plot);
    juce::Rectangle<float> toComponentRect(juce::Rectangle<float> renderRect) const;
    void drawPanelAxes(juce::Graphics& g);
    void drawHoverGuides(juce::Graphics& g);
    LoudnessValueRange axisValueRange(const PanelAxisSpec& axis) const;
    juce::Point<int> componentSize() const;
    QuadBatchRecord& takeQuadBatch(MeasurementType type);
    void renderHistogramSnapshot(LoudnessRenderContext& context, int channel, MeasurementType type,
                                 int alignment, const juce::Rectangle<float>& extent,
                                 const LoudnessSnapshots::MeasurementData::Snapshot& snapshot,
                                 juce::Colour colour, bool outline, bool peak);
    void renderLoudnessHistogramSnapshot(LoudnessRenderContext& context, int channel, MeasurementType type,
                                         int alignment, const juce::Rectangle<float>& extent,
                                         const LoudnessSnapshots::MeasurementData::Snapshot& snapshot,
                                         juce::Colour colour, bool outline);
    void drawHistogramColumns(LoudnessRenderContext& context, int channel, QuadBatchRecord& record,
                              const juce::Rectangle<float>& extent, int alignment, juce::Colour colour,
                              bool outline, bool hover);
    /** One panel quad of the record's texels (one texel per level). */
    void submitPanel(QuadBatchRecord& record, const juce::Rectangle<float>& overscan,
                     const juce::Rectangle<float>& inner, const juce::Rectangle<float>& outer,
                     juce::Colour colour, bool horizontal, bool farEdge, bool outline);
    juce::String histogramChannelPrefix(const juce::String& text, int stripChannel) const;
    void storeLiveSnapshots(LoudnessRenderContext& context, int strips);
    void drawRasterRole(LoudnessFrameRecord& frame, juce::Rectangle<float> plot, int strips, int panelCount,
                        MeasurementType role, int layoutMode, int rasterType);
    void drawRasterRows(LoudnessFrameRecord& frame, juce::Rectangle<float> plot, int strips, int panelCount,
                        MeasurementType role, int layoutMode, int rasterType);
    void installOverlayHandlers();
    /** The axis-label sizes (width of the vertical, height of the horizontal labels) of a font. */
    juce::Point<float> axisLabelSizeOf(const juce::Font& font) const;
    void publishAxisLabelSize(juce::Point<float> size);

    std::unique_ptr<LoudnessRenderSurface> ownedSurface;
    LoudnessRenderSurface& surface;
    LoudnessInterfaceManager& manager;
    Loudness* listenedEngine = nullptr;

    juce::Rectangle<float> m_renderTargetRect;
    juce::Rectangle<float> m_visualizationArea;
    juce::Rectangle<float> m_panelRect;
    std::vector<PanelAxisSpec> m_panelAxes;
    ValueRanges m_valueRanges{};
    double m_lastRangeUpdateMs = -std::numeric_limits<double>::infinity();
    double m_rangeNowMs = 0.0;
    /** Render thread: the role panels of the frame being drawn. */
    RoleRects m_roleRects{};
    juce::uint32 m_labelColour = 0;
    float m_labelLineHeight = 0.0f, m_labelColumnWidth = 0.0f, m_axisLabelWidth = 0.0f,
          m_axisLabelHeight = 0.0f;
    float m_labelSpacing = 0.06f;
    /** The hovered item's highlight: render pixels, y up. */
    juce::Rectangle<float> m_hoverBand;
    juce::uint32 m_hoverBandColour = 0;
    /** The guide point under the mouse: render pixels measured like the mouse (y down);
        infinite on an axis without a guide. */
    juce::Point<float> m_hoverMarker{kInfinity, kInfinity};
    juce::Font m_labelFont{kLabelFontHeight};
    float m_labelFontScale = 0.0f; ///< the axis scale m_labelFont was made for
    float m_labelPadding = 3.0f;
    int m_textureBuffer = 0;
    std::vector<QuadBatchRecord> m_quadBatches;
    std::size_t m_quadBatchCount = 0;
    std::unordered_map<LoudnessGeometryCacheKey, GeometryEntry, LoudnessGeometryCacheKeyHash> m_geometryCache{
        16};
    std::atomic<std::uint64_t> m_frameCounter{0};
    std::vector<std::function<void()>> m_glTasks;
    std::vector<std::function<void(juce::Graphics&)>> m_paintTasks;
    std::function<void(juce::Graphics&)> m_overlayPainter;
    juce::Point<float> m_mousePosition{kInfinity, kInfinity};
    /** The mouse position as the current frame read it. */
    juce::Point<float> m_frameMousePosition{kInfinity, kInfinity};
    /** Per column of the histogram being drawn: its normalised bar length. */
    std::vector<float> m_histogramScratch;
    /** Limiter product: the bucket counts of the live loudness histograms as floats, one vector
        per (strip, row); the live snapshots point into them. */
    std::vector<std::vector<float>> m_liveHistogramCounts;
    std::string m_statusText;
    std::array<std::vector<juce::String>, 4> m_statusLines;
    std::vector<juce::String> m_hoverTexts;
    ValueLabels m_valueLabels;
    mutable std::mutex m_valueLabelsMutex;
    juce::Image m_cachedImage;
    std::uint64_t m_cachedImageHash = 0;
    bool m_cachedImageValid = false;
    std::atomic<bool> m_rangeDragging{false};
    /** The area and mouse position as the message thread last set them; each frame copies
        them at its start. */
    mutable std::mutex m_handOverMutex;
    juce::Point<int> m_handOverSize;
    /** Under m_handOverMutex: counts the area changes, so that a frame publishes its role
        panels only when the area it drew is still the current one. */
    std::uint64_t m_areaGeneration = 0;
    /** Render thread: the area generation the current frame read. */
    std::uint64_t m_frameAreaGeneration = 0;
    /** Under m_handOverMutex: the role panels and axis-label sizes for other threads. */
    RoleRects m_publishedRoleRects{};
    juce::Point<float> m_publishedAxisLabelSize;
    /** Set when a new bundle may bring another label font; the next frame reloads it. */
    std::atomic<bool> m_labelFontStale{false};
    /** The component's size as the current frame read it. */
    juce::Point<int> m_componentSize;
    /** Look-ahead queue sizes and pending samples of the last frame that could read them. */
    int m_bufferQueueSize = 0, m_bufferPending = 0;

    Tooltip m_tooltip; ///< under m_valueLabelsMutex

    /** Limiter product: the threshold and ceiling bands and the history graph with its column
        caches (empty stand-ins in the other products). */
    LoudnessVisualizationThresholds m_thresholds{*this};
    LoudnessVisualizationHistoryGraph m_historyGraph{*this};

    RangeDragHandler m_dragHandler{*this};
    LoudnessThresholdOverlayComponent m_overlay{this};
    PeakGRMeter m_peakMeter;
};
} // namespace ryx
