// The visualization's renderer operations: one frame of the plot on the editor's render thread.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
/** The buffer line shows once the queues hold this much audio beyond one block, seconds. */
constexpr double kFrameBufferLineSeconds = 0.4;

/** The contour response curves for the display, in the products that have them. */
template <class Engine> void frameCopyContourCurves(Engine& engine)
{
    // The condition depends on the template parameter, so the call is dropped before it is checked
    // against the engine. A product whose engine has no copyContourCurves() still compiles.
    if constexpr (pluginHasFeature<Engine, LoudnessContourFrequencyResponseFeature>)
        engine.copyContourCurves();
}

bool frameIsOneOf(int index, std::initializer_list<int> indices) noexcept
{
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}
} // namespace

//==================================================================================================
void LoudnessVisualizationComponent::render(unsigned int meterTexture, unsigned int bufferTexture)
{
    // Only the buffer texture has an effect on the frame: drawRasterFX() leaves its first
    // parameter unnamed and unused.
    drawRasterFX(static_cast<int>(meterTexture), static_cast<int>(bufferTexture));
}

// Empties what the last frame queued, so that prepareRender() and renderCached() find only this
// frame's work. It must run before anything is appended.
void LoudnessVisualizationComponent::resetFrameState(int textureBuffer)
{
    // m_quadBatchCount still holds the last frame's value here, and drawRasterFX() sets it to zero
    // later. If the last frame ended at 12 and 20 batches are stored, 12 remain. Zeroing the count
    // first would throw all of them away.
    m_quadBatches.resize(m_quadBatchCount);
    for (auto& lines : m_statusLines)
        lines.clear();
    m_hoverTexts.clear();
    m_glTasks.clear();
    m_paintTasks.clear();
    // This is the list for the coming frame. After the swap in prepareRender() it holds the items
    // of an older frame, so it has to be emptied before it is filled again.
    m_dragHandler.m_hoverItemsBack.clear();
    m_hoverBand = {};
    // Infinity marks a coordinate as unset, which drawHoverGuides() tests with std::isfinite().
    m_hoverMarker = {kInfinity, kInfinity};
    m_textureBuffer = textureBuffer;
}

void LoudnessVisualizationComponent::appendStatusLines()
{
    if (!m_statusText.empty())
        m_statusLines[2].push_back(juce::String::fromUTF8(m_statusText.c_str()));

    // Output type 1 and the bypass parameter share one line, so having both set does not show the
    // word twice. Bypass together with output type 2 gives both "bypassed" and "delta".
    const int outputType = loudness->getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE);
    if (outputType == 1 || loudness->getBool(PLUGIN_PARAM_BOOL_BYPASS))
        m_statusLines[1].push_back("bypassed");
    if (outputType == 2)
        m_statusLines[1].push_back("delta");

    if (loudness->getBool(PLUGIN_PARAM_BOOL_VIBE_CHECK))
    {
        // A relaxed read is enough because the value is only displayed and no other data depends
        // on it. A phase of exactly 0 counts as release.
        const float vibePhase = loudness->vibeCheckPhase.load(std::memory_order_relaxed);
        m_statusLines[1].push_back(vibePhase < 0.0f ? "vibe check: attack phase"
                                                    : "vibe check: release phase");
    }

    appendParameterContextLine();
    if (!isCaptureMode())
        appendBufferLine();
}

void LoudnessVisualizationComponent::appendParameterContextLine()
{
    // Reading the context clears it once it has expired, whether or not it is shown.
    const int index = loudness->getParamContextFloat();
    // A negative index means that no parameter is in context.
    if (!loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_PARAM_CONTEXT) || index < 0)
        return;

    // Limiter builds show the value of whichever parameter is in context under the one name. The
    // code below is still compiled in these builds but not reached.
    if constexpr (RyxProduct::limiterBuild)
    {
        m_statusLines[2].push_back(
            juce::String::formatted("ceiling [%.02f]\n", static_cast<double>(loudness->getFloat(index))));
        return;
    }

    // Selects between the dBFS and the LUFS parameters for all the lines below, whichever of them
    // was actually changed.
    const bool peakType = frameIsOneOf(loudness->getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), {3, 4, 8, 9});
    // Shows a pair of limits as centre and width: a low of -30 and a high of -20 give avg -25.00
    // and rng 10.00.
    const auto line = [this](const char* name, int lowParam, int highParam)
    {
        const auto low = static_cast<double>(loudness->getFloat(lowParam));
        const auto high = static_cast<double>(loudness->getFloat(highParam));
        m_statusLines[2].push_back(
            juce::String::formatted("%s [avg: %.02f, rng: %.02f]\n", name, (low + high) / 2.0, high - low));
    };
    // Changing any parameter of a group shows the group's limits for the current loudness type.
    // With type 3, for instance, a change of the source LUFS minimum shows the dBFS pair. An index
    // found in none of the groups adds no line.
    if (frameIsOneOf(index,
                     {PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS,
                      PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS, PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS,
                      PLUGIN_PARAM_FLOAT_SOURCE_MIN_PERCENTILE, PLUGIN_PARAM_FLOAT_SOURCE_MAX_PERCENTILE}))
        line("source", peakType ? PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS,
             peakType ? PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS);
    else if (frameIsOneOf(index,
                          {PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS, PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS,
                           PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS, PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS,
                           PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN, PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX,
                           PLUGIN_PARAM_FLOAT_DISTRIBUTION_LOUDNESS, PLUGIN_PARAM_FLOAT_DISTRIBUTION_RANGE}))
        line("target", peakType ? PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS,
             peakType ? PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS);
    else if (frameIsOneOf(index, {PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS, PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS}))
        m_statusLines[2].push_back(juce::String::formatted(
            "threshold [%.02f]\n",
            static_cast<double>(loudness->getFloat(peakType ? PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS
                                                            : PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS))));
}

void LoudnessVisualizationComponent::appendBufferLine()
{
    // The queue figures belong to the block processing: read them when its mutex is free and
    // keep the last reading otherwise (the frame never waits for the audio thread).
    {
        // The lock covers only the copying of the figures. The text is made from the members
        // afterwards, so the audio thread is not held up by string formatting.
        std::unique_lock<std::mutex> dspLock(loudness->getDspMutex(), std::try_to_lock);
        if (dspLock.owns_lock())
        {
            const auto& dsp = loudness->getDspState();
            m_bufferQueueSize = dsp.lookaheadLength + dsp.outputPrefill;
            m_bufferPending = dsp.inputFill;
        }
    }
    // At 48000 Hz the threshold is 19200 samples. With 48000 queued, a block of 512 and 20000
    // pending, used is 20512 and free is 27488, so the line reads 42.73 %.
    const int queued = m_bufferQueueSize;
    const int used = loudness->getBlocksize() + m_bufferPending;
    const int freeSamples = std::max(0, queued - used);
    const auto threshold = static_cast<int>(loudness->getSampleRate() * kFrameBufferLineSeconds);
    const bool offline = processor != nullptr && processor->isNonRealtime();
    // The line is hidden close to both ends, when little is used and when little is free. It can
    // therefore appear only if the queue holds at least twice the threshold. The test for zero
    // also protects the division. Offline rendering shows no line, and a missing processor counts
    // as real time.
    if (queued != 0 && used >= threshold && freeSamples >= threshold && !offline)
        m_statusLines[2].push_back(juce::String::formatted("buffer %.2f%% ...\n", 100.0 * used / queued));
}

// The reverse of the scaling in drawRasterFX(), including the flip of y. With a 2000 x 1000 target
// and a 1000 x 500 component, (200, 100, 400, 300) becomes (100, 300, 200, 150). It uses the
// frame's own copy of the component size, so it takes no lock.
juce::Rectangle<float> LoudnessVisualizationComponent::toComponentRect(juce::Rectangle<float> r) const
{
    const float renderWidth = m_renderTargetRect.getWidth();
    const float renderHeight = m_renderTargetRect.getHeight();
    // Without a render target there is no scale, and the division below would fail, so the result
    // is an empty rectangle.
    if (renderWidth <= 0.0f || renderHeight <= 0.0f)
        return {};
    const float sx = static_cast<float>(m_componentSize.x) / renderWidth;
    const float sy = static_cast<float>(m_componentSize.y) / renderHeight;
    return {r.getX() * sx, (renderHeight - r.getY() - r.getHeight()) * sy, r.getWidth() * sx,
            r.getHeight() * sy};
}

void LoudnessVisualizationComponent::drawRasterFX(int, int textureBuffer)
{
    // 1.-2.
    updateLabelMetrics();
    // Comes before the null check on purpose: a frame without an engine must still drop the tasks
    // and texts of the one before it.
    resetFrameState(textureBuffer);
    if (loudness == nullptr || lookAndFeelManager == nullptr)
        return;

    // 3.-7.
    appendStatusLines();

    // 8. The plot in render pixels, y up.
    juce::Rectangle<float> area;
    {
        // Area, size, mouse and generation are copied under one lock, so they belong together even
        // if another thread resizes the component during the frame.
        const std::lock_guard<std::mutex> lock(m_handOverMutex);
        area = m_visualizationArea;
        m_componentSize = m_handOverSize;
        m_frameMousePosition = m_mousePosition;
        m_frameAreaGeneration = m_areaGeneration;
    }
    m_labelColour = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT).getARGB();
    const auto renderWidth = static_cast<float>(surface.getRenderWidth());
    const auto renderHeight = static_cast<float>(surface.getRenderHeight());
    m_renderTargetRect = {0.0f, 0.0f, renderWidth, renderHeight};
    juce::Rectangle<float> plot;
    // A component without a size has no scale, and the plot stays empty.
    if (m_componentSize.x > 0 && m_componentSize.y > 0)
    {
        const float sx = renderWidth / static_cast<float>(m_componentSize.x);
        const float sy = renderHeight / static_cast<float>(m_componentSize.y);
        plot = {area.getX() * sx, 0.0f, area.getWidth() * sx, area.getHeight() * sy};
        // Moves the origin from top left to bottom left. With a render height of 1000, a scale of
        // 2 and an area at y 50 with height 400, the plot is 800 high and starts at 1000 - 100 -
        // 800 = 100.
        plot.setY(renderHeight - area.getY() * sy - plot.getHeight());
    }
    m_panelRect = plot;
    m_quadBatchCount = 0;
    // Has to advance before the panels are drawn. getGeometry() stamps entries with this number,
    // and those without the new stamp are erased after the drawing.
    m_frameCounter.fetch_add(1, std::memory_order_relaxed);
    m_roleRects = {};

    // 9.
    publishMeterValues();
    surface.bindTextureBuffer(m_textureBuffer);
    frameCopyContourCurves(*loudness);

    // 10.-12. The engine's lock order: history, then snapshots.
    {
        // Both locks stay held while the panels are drawn, because the context carries pointers to
        // the guarded history and snapshots. Taking the two in the opposite order elsewhere could
        // deadlock.
        const std::lock_guard<std::mutex> historyLock(loudness->getHistoryMutex());
        const std::lock_guard<std::mutex> snapshotLock(loudness->getSnapshotMutex());
        auto& history = loudness->getHistory();
        // Runs before the panels read the history and needs the history mutex taken above.
        history.applyDueUpdates();
        LoudnessRenderContext context;
        context.history = &history;
        context.snapshots = &loudness->getSnapshots();
        if constexpr (RyxProduct::limiterBuild)
        {
            context.delta = frameIsOneOf(loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE), {2, 4, 6});
            drawPanelsLimiter(context, plot);
        }
        else
            drawPanelsGainContour(context, plot);
    }

    // 13.
    for (auto it = m_geometryCache.begin(); it != m_geometryCache.end();)
        it = it->second.stamp != m_frameCounter.load(std::memory_order_relaxed) ? m_geometryCache.erase(it)
                                                                                : std::next(it);

    // 14.
    m_panelRect = plot;

    // The frame's role panels for the other threads, unless the area moved meanwhile.
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    // If the area changed during the frame, these rectangles fit the old layout. The previously
    // published ones then stay until a frame finishes with a matching generation.
    if (m_frameAreaGeneration == m_areaGeneration)
        m_publishedRoleRects = m_roleRects;
}

void LoudnessVisualizationComponent::drawPanelsGainContour(LoudnessRenderContext& context,
                                                           juce::Rectangle<float> plot)
{
    LoudnessFrameRecord frame{plot,
                              context,
                              *this,
                              loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR),
                              loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1,
                              loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE)};
    updateValueRanges(*context.history);
    // The axes are rebuilt each frame. Without this the list would keep growing, and with it the
    // view hash would change every time.
    m_panelAxes.clear();
    reserveAxisMargins(frame.plot, MEASUREMENT_NORMAL);
    m_panelRect = frame.plot;
    // At most one channel is passed on here: two input channels give 1, and none gives 0.
    renderRasterPanels(frame, std::min(loudness->getInputChannelCount(), 1));
}

void LoudnessVisualizationComponent::drawPanelsLimiter(LoudnessRenderContext& context,
                                                       juce::Rectangle<float> plot)
{
    LoudnessFrameRecord frame{plot,
                              context,
                              *this,
                              false,
                              loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1,
                              loudness->getInt(PLUGIN_PARAM_INT_RASTER_TYPE)};
    // Runs before the margins and columns are laid out, and under the history lock taken in
    // drawRasterFX().
    updateAutoRanges(*context.history);
    m_panelAxes.clear();
    reserveAxisMargins(frame.plot, MEASUREMENT_NORMAL);
    const int channels = loudness->getInputChannelCount();
    for (const auto& column : planStageColumns(*loudness, frame.plot))
    {
        // The panel rectangle and the context's column type are overwritten for each column, so
        // both must be set before its panels are drawn. drawRasterFX() puts the rectangle back to
        // the whole plot afterwards.
        m_panelRect = column.rect;
        context.columnType = column.windowType;
        // A linked column is drawn once for all channels, an unlinked one once per channel. Stereo
        // input gives 1 and 2.
        renderRasterPanels(frame, column.linked ? std::min(channels, 1) : channels);
    }
}

//==================================================================================================
void LoudnessVisualizationComponent::prepareRender()
{
    m_renderTargetRect = {0.0f, 0.0f, static_cast<float>(surface.getRenderWidth()),
                          static_cast<float>(surface.getRenderHeight())};
    // Runs the drawing queued by the frame in order. The tasks are not removed here but by
    // resetFrameState() at the start of the next frame.
    for (auto& task : m_glTasks)
        task();
    {
        // The frame fills the back list without touching the one in use. The swap only exchanges
        // the contents, so the mutex is held very briefly.
        const std::lock_guard<std::mutex> lock(m_dragHandler.m_hoverItemsMutex);
        std::swap(m_dragHandler.m_hoverItems, m_dragHandler.m_hoverItemsBack);
    }
    publishHoverText();
}

void LoudnessVisualizationComponent::renderCached(juce::LowLevelGraphicsContext& context)
{
    // Wraps the low-level context so that both entry points share the same drawing code.
    juce::Graphics g(context);
    renderCached(g);
}

void LoudnessVisualizationComponent::drawOverlay()
{
    m_renderTargetRect = {0.0f, 0.0f, static_cast<float>(surface.getRenderWidth()),
                          static_cast<float>(surface.getRenderHeight())};
    if (lookAndFeelManager == nullptr)
        return;
    // The program is selected first, then the quads are reset, one covering the whole target is
    // added in the source colour, and the flush submits it. Without the flush the quad would only
    // be queued.
    surface.useComponentImageProgram();
    surface.resetQuads(false);
    surface.addQuad(m_renderTargetRect,
                    lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_SOURCE).getARGB(), 0, 0,
                    0);
    surface.flushQuads();
}

void LoudnessVisualizationComponent::setStatusText(std::string text)
{
    // Stored without a lock, and appendStatusLines() reads it during the frame, so this must not
    // be called while a frame is being drawn on another thread. An empty text removes the line.
    m_statusText = std::move(text);
}

// Returns the entry for the key and creates an empty one on first use, so the caller has to
// recognise an entry that is not filled yet. Do not keep the reference for later frames: an entry
// that is not requested during a frame is erased at its end.
LoudnessVisualizationComponent::GeometryEntry&
LoudnessVisualizationComponent::getGeometry(const LoudnessGeometryCacheKey& key)
{
    auto& entry = m_geometryCache[key];
    // Marks the entry as used in this frame. One stamped 41 is dropped at the end of frame 42
    // unless it was requested again.
    entry.stamp = m_frameCounter.load(std::memory_order_relaxed);
    return entry;
}

//==================================================================================================
// Hooks of the panel drawers.
void LoudnessVisualizationComponent::updateAutoRanges(LoudnessEngineHistory& history)
{
    m_historyGraph.updateAutoRanges(history);
}

// The context points into data guarded by the locks of drawRasterFX(), so it must be used within
// the frame and not stored.
void LoudnessVisualizationComponent::renderHistory(LoudnessRenderContext& context, int channel,
                                                   MeasurementType role, const juce::Rectangle<float>& area)
{
    m_historyGraph.renderHistory(context, channel, role, area);
}

void LoudnessVisualizationComponent::requestThresholdBands(LoudnessRenderContext& context,
                                                           MeasurementType colourRole)
{
    // The second argument is fixed at 0; callers of this hook choose only the role for the colour.
    m_thresholds.renderLoudnessThreshold(context, 0, colourRole);
}
} // namespace ryx
