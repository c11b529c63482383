#pragma once

// The editor window of every product: it holds the GUI root (or the self-test window), owns the
// size rules (UI scale, resize limits, the gain product's mini mode), the keyboard shortcuts and
// the handling of the processor's command messages, and renders itself through OpenGL.

#include <ryx_loudness/editor/LoudnessEditorCaptureFrames.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/pages/LoudnessEditorView.h>
#include <ryx_loudness/processor/LoudnessEditorCommands.h>
#include <ryx_loudness/renderer/LoudnessRenderHost.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace ryx
{
class LoudnessOpenGLRenderer;
class LoudnessGui;
class PluginTestGui;

/**
    Created by LoudnessAudioProcessor::createEditor with the stored editor size; the host or the
    standalone window deletes it. While it lives it is one of the processor's open editors and
    the editor of the processor's service bundle (another open editor takes that place when it
    closes). Every member function runs on the message thread unless it says otherwise.

    With "--unit-tests" on the command line it holds the self-test window instead of the GUI
    root and attaches no OpenGL context.
*/
class LoudnessAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public LoudnessInterfaceManager,
                                     public juce::FileDragAndDropTarget,
                                     public juce::OpenGLRenderer,
                                     public LoudnessEditorCommandTarget,
                                     public LoudnessRenderHost,
                                     public LoudnessEditorView
{
public:
    /** What the editor's frame calls on the render thread; the visualization implements it.
        Implementers add themselves with addRenderer when they are built and remove themselves
        with removeRenderer when they are destroyed. */
    using Renderer = LoudnessFrameRenderer;

    /** `width` and `height`: the initial size in logical pixels (normally the processor's
        stored editor size). */
    LoudnessAudioProcessorEditor(LoudnessAudioProcessor& audioProcessor, int width, int height);
    ~LoudnessAudioProcessorEditor() override;

    LoudnessAudioProcessorEditor(const LoudnessAudioProcessorEditor&) = delete;
    LoudnessAudioProcessorEditor& operator=(const LoudnessAudioProcessorEditor&) = delete;

    /** Fills the bundle (the engine's look-and-feel manager with the engine; the GUI pointers
        from this editor's GUI root, null without one) and broadcasts it, all under the
        interface mutex. */
    void setInterfaces(Loudness* engine, LoudnessAudioProcessor* audioProcessor, LoudnessAudioFile* player,
                       LoudnessAudioProcessorEditor* owner);

    /** Applies the "scaleFactor" option as the desktop's scale and the size rules; with a size
        (neither -1) sets that size, else returns the editor to the smallest size when the scale
        changed. (-1, -1) with an unchanged scale does nothing. */
    void applyScale(int width, int height) override;

    /** Gain product: sizes the editor for the "miniMode" parameter (a fixed 200 x 180, or the
        stored size at least 1024 x 576) and updates the window's title bar. Does nothing in the
        other products and under "--unit-tests". */
    void applyMiniMode(bool force);

    /** Standalone gain product: hides the window's title, minimise and maximise buttons in mini
        mode. Nothing without a DocumentWindow ancestor. */
    void updateWindowTitleBar();

    /** The global UI scale last applied. */
    float getUiScale() const noexcept { return uiScale; }
    /** The content: the GUI root or the self-test window. */
    juce::Component* getContent() const noexcept { return content; }
    /** The GUI root; null under "--unit-tests". */
    LoudnessGui* getGui() const noexcept { return gui.get(); }
    LoudnessAudioProcessor& getLoudnessProcessor() const noexcept { return loudnessProcessor; }
    /** The attached OpenGL context (not attached under "--unit-tests"). */
    juce::OpenGLContext& getOpenGLContext() noexcept override { return openGLContext; }
    /** The frame pipeline: programs, render targets, passes and the quad batch renderers draw
        with; null under "--unit-tests". */
    LoudnessOpenGLRenderer* getOpenGLRenderer() const noexcept { return glRenderer.get(); }

    //==============================================================================================
    // Renderers and the mutexes of the frame (lock order: interface mutex, then renderer list).
    /** Appends a renderer under the renderer-list mutex. Message thread. */
    void addRenderer(Renderer* renderer);
    /** Removes every entry equal to `renderer` under the renderer-list mutex. Message thread. */
    void removeRenderer(Renderer* renderer);
    int getNumRenderers() const;
    /** Held by setInterfaces and by each rendered frame. */
    std::mutex& getInterfaceMutex() noexcept override { return interfaceMutex; }
    std::mutex& getRendererListMutex() noexcept override { return rendererListMutex; }

    //==============================================================================================
    // LoudnessRenderHost: what the OpenGL renderer draws with
    juce::Component& getRenderComponent() noexcept override { return *this; }
    const LoudnessInterfacesAll& getRenderBundle() const noexcept override { return *this; }
    const std::list<Renderer*>& getRenderers() const noexcept override { return renderers; }
    LoudnessEditorCommandTarget& getCommandTarget() noexcept override { return *this; }
    Capture* getCapture() noexcept override { return captureFrames.get(); }

    /** LoudnessEditorView: this editor as the pages see it. */
    juce::Component& getEditorComponent() noexcept override { return *this; }

    //==============================================================================================
    // LoudnessEditorCommandTarget
    /** Posts the command to this editor's message queue. Any thread. */
    void postEditorCommand(int command) override;
    /** The capture frames in a capture run; null otherwise. */
    LoudnessCaptureFrames::FrameSource* getCaptureFrameSource() override { return captureFrames.get(); }

    //==============================================================================================
    // Capture runs (message thread; each does nothing, or returns false, outside capture runs)
    /** Waits at most `timeoutSeconds` for a rendered frame and composes the capture frames. */
    bool waitForCaptureFrame(double timeoutSeconds);
    /** Waits at most `timeoutMs` until the OpenGL context renders frames. */
    bool waitUntilRendering(int timeoutMs);
    /** A control's parameter changed: its bounds (editor coordinates) under the parameter id. */
    void setCaptureFocus(const char* name, juce::Rectangle<float> bounds) override;
    /** The cameras of the enabled capture formats on or off. */
    void setCaptureAutoPanZoom(bool on);
    /** Hands `text` to every renderer (setStatusText) under the interface mutex. */
    void setRendererStatusText(const std::string& text);

    //==============================================================================================
    // juce::Component
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void handleCommandMessage(int command) override;

    // juce::FileDragAndDropTarget: every drag is declined.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // juce::OpenGLRenderer (render thread)
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    void renderFrame();
    void resetAfterParameterReset();
    void setSizeRules(bool resizable, int minWidth, int minHeight, int maxWidth, int maxHeight);
    void setSizeKeepingPosition(int width, int height);
    bool toggleSnapshotSwitch(const juce::KeyPress& key);
    bool handleUndoKeys(const juce::KeyPress& key);

    LoudnessAudioProcessor& loudnessProcessor;

    std::mutex interfaceMutex;
    mutable std::mutex rendererListMutex;
    std::list<Renderer*> renderers;

    std::unique_ptr<PluginTestGui> testWindow;
    std::unique_ptr<LoudnessGui> gui;
    juce::Component* content = nullptr;
    juce::OpenGLContext openGLContext;
    std::unique_ptr<LoudnessOpenGLRenderer> glRenderer;

    /** Capture runs only; built before the context attaches, destroyed after it detached. */
    std::unique_ptr<LoudnessEditorCaptureFrames> captureFrames;

    float uiScale = 1.0f;
    /** Keeps the component's weak-reference master alive, so that posting from other threads
        only reads it. */
    juce::WeakReference<juce::Component> selfReference;
};
} // namespace ryx
