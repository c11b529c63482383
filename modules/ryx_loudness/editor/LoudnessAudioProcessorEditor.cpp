/*
 * Builds and tears down the editor window and connects its message-thread side with the OpenGL
 * render thread. The constructor picks the content, fills the interface bundle, sets the size and
 * then attaches the context, whose callbacks lead through renderFrame into the frame renderer. The
 * destructor stops rendering before it frees what a frame draws with. Two mutexes guard the shared
 * state, one the bundle and one the renderer list; code that needs both takes the interface mutex
 * first. A self-test run has no frame renderer, so the methods that use it check for null.
 */
#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>
#include <ryx_loudness/tests/LoudnessTest.h>
#include <ryx_loudness/tests/PluginTestGui.h>

#include <RyxProduct.h>

#include <algorithm>

namespace ryx
{
namespace editor_main
{
/** Gives a component the look and feel of role 1 (Normal); nothing without a manager. */
void applyNormalLookAndFeel(LoudnessLookAndFeelManager* manager, juce::Component* component)
{
    if (manager != nullptr)
        manager->applyLookAndFeel(LoudnessLookAndFeelManager::ROLE_NORMAL, component);
}
} // namespace editor_main

LoudnessAudioProcessorEditor::LoudnessAudioProcessorEditor(LoudnessAudioProcessor& audioProcessor, int width,
                                                           int height)
    : juce::AudioProcessorEditor(audioProcessor)
    , loudnessProcessor(audioProcessor)
    , selfReference(this)
{
    // No compositor library to load here: frames are paced by the context's swap interval.
    valuesPending.store(false);
    fullRefreshPending.store(false);

    // Has to exist before the context attaches, because renderFrame reads this pointer on the
    // render thread without a lock.
    if (isCaptureMode() && !isUnitTestMode())
        captureFrames =
            std::make_unique<LoudnessEditorCaptureFrames>(*this, audioProcessor.getCaptureFrames());

    // One of testWindow and gui is built and the other stays null; content points to whichever
    // exists without owning it.
    if (isUnitTestMode())
    {
        testWindow = std::make_unique<PluginTestGui>();
        content = testWindow.get();
    }
    else
    {
        gui = std::make_unique<LoudnessGui>(audioProcessor);
        content = gui.get();
    }

    // Needs gui to be built, since the bundle takes its view pointers from it, and has to precede
    // the look and feel calls below, which use the manager it sets.
    setInterfaces(audioProcessor.loudness, &audioProcessor, audioProcessor.audioFile, this);
    applyScale(width, height);

    if (!isUnitTestMode())
    {
        // The renderer's frame clock asks for a frame at the display's rate while the editor
        // shows, so the context does not repaint continuously (a hidden or minimised editor
        // renders nothing). The context paints no components: the component layer is painted
        // on the message thread after each repaint and drawn by the frame itself, over its own
        // layers.
        glRenderer = std::make_unique<LoudnessOpenGLRenderer>(*this);
        // applyScale has already resized the editor while glRenderer was still null, so resized()
        // could not pass that size on. Later changes reach the renderer through resized().
        glRenderer->setEditorSize(getWidth(), getHeight());
        openGLContext.setRenderer(this);
        openGLContext.setComponentPaintingEnabled(false);
        openGLContext.setContinuousRepainting(false);
        openGLContext.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
        // Comes after the renderer, the painting flags and the version are set: JUCE expects the
        // renderer and the version before attaching, and callbacks may start on the render thread
        // from here on.
        openGLContext.attachTo(*this);
    }

    editor_main::applyNormalLookAndFeel(lookAndFeelManager, this);
    editor_main::applyNormalLookAndFeel(lookAndFeelManager, getTopLevelComponent());
    if (isStandaloneProgram())
        editor_main::applyNormalLookAndFeel(lookAndFeelManager, juce::Desktop::getInstance().getComponent(0));

    addAndMakeVisible(content);
    if (glRenderer != nullptr)
        glRenderer->watchComponentLayer(content);
    setWantsKeyboardFocus(true);
    // Registers the editor once its content, size and context are in place, so that commands from
    // the processor meet a complete editor.
    loudnessProcessor.editorOpened(this);
    if (testWindow != nullptr)
        LoudnessTest::startAllTests(&testWindow->getRunner());
}

LoudnessAudioProcessorEditor::~LoudnessAudioProcessorEditor()
{
    // The standalone window outlives this editor, so it must not keep the look and feel applied in
    // the constructor. One that already resolves to the default is left alone.
    if (isStandaloneProgram())
        if (auto* mainWindow = juce::Desktop::getInstance().getComponent(0);
            mainWindow != nullptr &&
            &mainWindow->getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel())
            mainWindow->setLookAndFeel(nullptr);

    loudnessProcessor.editorClosed(this);

    if (!isUnitTestMode())
    {
        // Detaching ends the render thread's work and calls openGLContextClosing, which still
        // needs glRenderer; freeing it earlier would leave the GL cleanup undone. JUCE also allows
        // the renderer to be changed only while the context is detached.
        openGLContext.detach();
        openGLContext.setRenderer(nullptr);
        glRenderer.reset();
        detachObserver(gui.get());
    }

    // The content leaves the child list and the raw pointer is cleared before its owner deletes
    // it, so a late resized() or paintOverChildren() finds null.
    removeChildComponent(content);
    content = nullptr;
    testWindow.reset();
    gui.reset();
}

//==================================================================================================
void LoudnessAudioProcessorEditor::setInterfaces(Loudness* engine, LoudnessAudioProcessor* audioProcessor,
                                                 LoudnessAudioFile* player,
                                                 LoudnessAudioProcessorEditor* owner)
{
    // Held across both notifications, so a frame sees either the old bundle or the new one, not a
    // mixture. The mutex is not recursive: an observer that calls setInterfaces or
    // setRendererStatusText from a notification would lock up.
    const std::lock_guard<std::mutex> lock(interfaceMutex);
    interfacesAboutToChange();
    loudness = engine;
    lookAndFeelManager = engine != nullptr ? &engine->getLookAndFeelManager() : nullptr;
    LoudnessInterfacesProcessorPart<true>::processor = audioProcessor;
    audioFile = player;
    editor = owner;
    // The GUI root's main view, parameter controls and range sliders (none in self-test mode).
    guiStandard = gui != nullptr ? &gui->getMainView() : nullptr;
    guiComponents = gui != nullptr ? &gui->getMainView().m_components : nullptr;
    guiRanges = gui != nullptr ? &gui->getMainView().m_ranges : nullptr;
    interfacesChanged();
}

//==================================================================================================
void LoudnessAudioProcessorEditor::addRenderer(Renderer* renderer)
{
    if (renderer == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(rendererListMutex);
    // Duplicates are kept: a renderer added twice gets its status text twice, and one
    // removeRenderer call drops both entries.
    renderers.push_back(renderer);
}

void LoudnessAudioProcessorEditor::removeRenderer(Renderer* renderer)
{
    const std::lock_guard<std::mutex> lock(rendererListMutex);
    renderers.remove(renderer);
}

int LoudnessAudioProcessorEditor::getNumRenderers() const
{
    const std::lock_guard<std::mutex> lock(rendererListMutex);
    return static_cast<int>(renderers.size());
}

//==================================================================================================
void LoudnessAudioProcessorEditor::postEditorCommand(int command)
{
    // Returns at once; JUCE later delivers the command to handleCommandMessage on the message
    // thread.
    postCommandMessage(command);
}

void LoudnessAudioProcessorEditor::paint(juce::Graphics&) {}

void LoudnessAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    // Painted in software (a snapshot of the editor): the content, whose own painting the
    // OpenGL component layer takes over, and the children in front of it. Here rather than in
    // paint(), which JUCE clips away under opaque descendants (the plot covers the main view).
    if (content == nullptr || content->getCachedComponentImage() == nullptr)
        return;
    // Children are listed back to front. With A, content, B the loop skips A, which JUCE has
    // already painted beneath, then paints content and finally B, which content would otherwise
    // cover.
    bool inFront = false;
    for (auto* child : getChildren())
    {
        if (child == content)
            inFront = true;
        if (!inFront || !child->isVisible())
            continue;
        // Restores origin and clip region after each child, so that one child's offset does not
        // shift the next.
        const juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(child->getPosition());
        if (g.reduceClipRegion(child->getLocalBounds()))
            child->paintEntireComponent(g, true);
    }
}

void LoudnessAudioProcessorEditor::resized()
{
    if (content != nullptr)
        content->setBounds(getLocalBounds());
    if (glRenderer != nullptr)
        glRenderer->setEditorSize(getWidth(), getHeight());
    // The stored size is the one a later editor opens with, so only an ordinary window size may
    // reach it. Test runs, an editor not yet on a window (as during construction) and a
    // full-screen window leave it unchanged.
    if (isTestMode())
        return;
    const auto* peer = getPeer();
    if (peer == nullptr || peer->isFullScreen())
        return;
    // Mini mode's fixed size must not replace the stored one: applyMiniMode reads that back to
    // restore the normal size when mini mode ends.
    if constexpr (RyxProduct::miniMode)
        if (loudnessProcessor.getEngine().getMiniMode())
            return;
    loudnessProcessor.editorWidth.store(getWidth());
    loudnessProcessor.editorHeight.store(getHeight());
}

//==================================================================================================
bool LoudnessAudioProcessorEditor::isInterestedInFileDrag(const juce::StringArray& /*files*/)
{
    return false;
}

void LoudnessAudioProcessorEditor::filesDropped(const juce::StringArray& files, int /*x*/, int /*y*/)
{
    loudnessProcessor.loadAudioFiles(files);
}

//==================================================================================================
void LoudnessAudioProcessorEditor::newOpenGLContextCreated()
{
    if (glRenderer != nullptr)
        glRenderer->newOpenGLContextCreated();
}

void LoudnessAudioProcessorEditor::renderOpenGL()
{
    renderFrame();
}

void LoudnessAudioProcessorEditor::renderFrame()
{
    // Declared first, so a requested capture frame ends on every path out of the frame.
    const LoudnessEditorCaptureFrames::FrameScope captureFrame(captureFrames.get());
    // The component layer goes in as a callback, so the frame renderer decides at which point of
    // the frame it is drawn.
    if (glRenderer != nullptr)
        glRenderer->renderFrame([this] { glRenderer->drawComponentLayer(); });
}

//==================================================================================================
bool LoudnessAudioProcessorEditor::waitForCaptureFrame(double timeoutSeconds)
{
    return captureFrames != nullptr && captureFrames->waitForCaptureFrame(timeoutSeconds);
}

bool LoudnessAudioProcessorEditor::waitUntilRendering(int timeoutMs)
{
    return captureFrames != nullptr && captureFrames->waitUntilRendering(timeoutMs);
}

void LoudnessAudioProcessorEditor::setCaptureFocus(const char* name, juce::Rectangle<float> bounds)
{
    if (captureFrames != nullptr)
        captureFrames->setCaptureFocus(name, bounds);
}

void LoudnessAudioProcessorEditor::setCaptureAutoPanZoom(bool on)
{
    if (captureFrames != nullptr)
        captureFrames->setAutoPanZoom(on);
}

void LoudnessAudioProcessorEditor::setRendererStatusText(const std::string& text)
{
    // Same order as the documented one, interface mutex before list mutex; the reverse could
    // deadlock against a frame. Both stay locked during the calls, so setStatusText must not add
    // or remove renderers.
    const std::lock_guard<std::mutex> lock(interfaceMutex);
    const std::lock_guard<std::mutex> listLock(rendererListMutex);
    for (auto* renderer : renderers)
        renderer->setStatusText(text);
}

void LoudnessAudioProcessorEditor::openGLContextClosing()
{
    if (glRenderer != nullptr)
        glRenderer->openGLContextClosing();
}

// Defined here because the conversion to the base class needs the complete editor type, which
// callers with a mere forward declaration lack. A null editor gives a null view.
LoudnessEditorView* LoudnessEditorView::of(LoudnessAudioProcessorEditor* editor) noexcept
{
    return editor;
}
} // namespace ryx
