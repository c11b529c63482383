#pragma once

// The editor's frames of a capture run: on request it waits for one rendered frame and
// composes, for every enabled capture format, an output image: the editor's window itself
// (format 0), or the window zoomed by that format's camera onto the area of recent activity and
// centred on a background picture at a fixed video size (formats 1 to 4).
//
// The editor's pixels come from the OpenGL composite of the requested frame: the render thread
// reads the composite target back into a buffer of this object (under a mutex of its own) and
// marks the end of the frame (FrameScope); it never waits for the message thread. The message
// thread then composes the frames from that readback and the window's own painting (title bar,
// border). A requested frame that ended without a readback (GL unusable, textures missing)
// falls back to the editor's component image.

#include <ryx_loudness/editor/AutoPanZoom.h>
#include <ryx_loudness/processor/LoudnessCaptureFrames.h>
#include <ryx_loudness/renderer/LoudnessRenderHost.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace ryx
{
class LoudnessAudioProcessorEditor;

class LoudnessEditorCaptureFrames : public LoudnessCaptureFrames::FrameSource,
                                    public LoudnessRenderHost::Capture
{
public:
    static constexpr int kNumFormats = LoudnessCaptureFrames::kNumFormats;
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    /** Output size and vertical anchor of a format; format 0 (the window's own size) and
        unknown formats read 0 x 0. */
    struct Format
    {
        int width = 0;
        int height = 0;
        float anchor = 0.0f;
    };
    static Format getFormat(int format) noexcept;

    /** The window's opacity in formats 1 to 4 at frame `frameIndex` of `totalFrames`: 1 without
        a background sequence; with one, invisible for 180 frames, a 60-frame fade in, a
        60-frame fade out ending 60 frames before the end. Signed arithmetic: short runs too. */
    static float getWindowOpacity(int frameIndex, int totalFrames, int backgroundFrameCount) noexcept;

    /** The picture of a background sequence of `count` frames for frame `frameIndex`:
        (frameIndex mod count) + 1 in six digits, ".png" ("000016.png" for 45 of 30). */
    static juce::String getBackgroundFileName(int frameIndex, int count);

    /** The UI scale of a capture run: 2 with format 2, 3 or 4 on, else 1. */
    static float getCaptureUiScale(const LoudnessCaptureFrames& settings) noexcept;

    LoudnessEditorCaptureFrames(LoudnessAudioProcessorEditor& owner, LoudnessCaptureFrames& captureSettings);
    ~LoudnessEditorCaptureFrames() override;

    LoudnessEditorCaptureFrames(const LoudnessEditorCaptureFrames&) = delete;
    LoudnessEditorCaptureFrames& operator=(const LoudnessEditorCaptureFrames&) = delete;

    //==============================================================================================
    // LoudnessCaptureFrames::FrameSource (message thread)
    /** Whether the editor's render thread has finished a frame since the context opened. */
    bool isRendering() const override { return contextReady.load(); }
    /** Raises the frame request, asks the context for a frame and runs the message loop 1 ms
        at a time until the render thread ends the frame, at most `timeoutSeconds`; then
        composes the frames. False at once without a rendering context or off the message
        thread, and after a time-out (the request is then withdrawn). */
    bool waitForCaptureFrame(double timeoutSeconds) override;
    /** The composed image of a format (null for a format that is off). */
    juce::Image getCaptureFrame(int format) override;

    /** Message thread: runs the message loop until isRendering() or `timeoutMs` passed. */
    bool waitUntilRendering(int timeoutMs);

    //==============================================================================================
    /** Passes a control's focus (editor coordinates) to the camera of every enabled format. */
    void setCaptureFocus(const char* name, juce::Rectangle<float> bounds);
    /** Switches the camera of every enabled format on or off. */
    void setAutoPanZoom(bool on);
    AutoPanZoom& getCamera(int format) { return cameras[static_cast<std::size_t>(format)]; }

    //==============================================================================================
    // Render thread, inside a frame
    /** Whether a frame is requested now. */
    bool isFrameRequested() const noexcept override { return frameRequested.load(); }
    /** Whether a requested frame's composite is wanted (video writing or a screenshot on). */
    bool wantsComposite() const noexcept override;
    /** Takes the composite of a requested frame: `read` fills `width` x `height` pixels, BGRA,
        rows bottom-up with 4-byte alignment (glReadPixels), into the buffer it is given. */
    void readComposite(int width, int height, const std::function<void(void* pixels)>& read) override;

    /** The frame-end hook of the render thread. Built at the start of every frame; its
        destructor ends a requested frame on every path out of the frame, early ones too
        (context unusable, textures missing), so a request never outlives its frame. */
    class FrameScope
    {
    public:
        explicit FrameScope(LoudnessEditorCaptureFrames* frames) noexcept
            : owner(frames)
            , requested(frames != nullptr && frames->frameRequested.load())
        {
        }
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        LoudnessEditorCaptureFrames* owner;
        /** A frame that began before the request leaves it for the next frame. */
        const bool requested;
    };

    /** Composes every enabled format from the last frame's composite (the editor's component
        image when the frame gave none). Message thread. */
    void composeCaptureFrames();

private:
    void createImages(int windowWidth, int windowHeight);
    void loadBackgroundSequenceFrame(int frameIndex, int count);
    juce::Image paintWindow(juce::DocumentWindow* window, float scale);
    /** The window's frame without the content: its own painting and the title-bar buttons,
        with the editor's pixels drawn at the content's place. */
    juce::Image paintWindowAround(juce::DocumentWindow* window, float scale, const juce::Image& editorPixels);
    /** The readback as an upright image with every alpha 255, once; null without a new one. */
    juce::Image takeComposite();

    LoudnessAudioProcessorEditor& editor;
    LoudnessCaptureFrames& settings;
    std::atomic<bool> frameRequested{false};
    std::atomic<bool> contextReady{false};
    std::array<AutoPanZoom, kNumFormats> cameras;
    /** Slot 0: the background picture (2048 x 2048); slots 1 to 4: it scaled to each format. */
    std::array<juce::Image, kNumFormats> composition;
    std::array<juce::Image, kNumFormats> frames;
    /** The embedded panel texture, for pictures of a sequence that do not load. */
    juce::Image defaultBackground;
    bool imagesCreated = false;

    // The composite of the last requested frame (render thread writes, message thread reads).
    std::mutex readbackMutex;
    std::vector<std::uint8_t> readback;
    int readbackWidth = 0, readbackHeight = 0;
    bool readbackFresh = false;
};
} // namespace ryx
