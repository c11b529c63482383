/*
 * Turns one rendered editor frame into the output images of a capture run. The message thread
 * clears any old readback, raises a request and pumps its message loop; the render thread stores
 * its pixels and drops the request when its frame scope ends; the message thread then takes the
 * pixels, paints the window around them and composes the formats. The window image in frames[0]
 * has to be ready first, because the other formats are drawn from it. The threads meet in two
 * atomic flags and in the readback fields guarded by readbackMutex; the images have no lock.
 */
#include <ryx_loudness/editor/LoudnessEditorCaptureFrames.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginSkinImage.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/lookandfeel/LoudnessTextureCache.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <algorithm>
#include <cstring>

namespace ryx
{
namespace editor_capture
{
/** The background picture of the composed formats, below the working directory. */
constexpr const char* kBackgroundPicture = "images/capture-background.png";
constexpr int kBackgroundSize = 2048;

// Eases from 0 to 1 with zero slope at both ends, so a fade starts and stops softly: 0.25 gives
// 0.15625, 0.5 gives 0.5. The input is not clamped; getWindowOpacity passes values from 0 to below
// 1.
float smoothstep(float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}

juce::Image readPicture(const juce::File& file)
{
    // A missing or undecodable file gives a null image, not an error; callers test it with
    // isValid().
    return file.existsAsFile() ? juce::ImageFileFormat::loadFrom(file) : juce::Image();
}

/** A cleared ARGB image of the given size with `picture` drawn into it, filling it. */
juce::Image scaledPicture(const juce::Image& picture, int width, int height)
{
    // Cleared because an invalid picture leaves the image untouched: callers then get a
    // transparent image of the requested size, not a null one.
    juce::Image image(juce::Image::ARGB, width, height, true);
    if (picture.isValid())
    {
        juce::Graphics g(image);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        // Keeps the aspect ratio and crops the overhang evenly: a 2048 x 2048 picture in 1280 x
        // 720 is scaled by 0.625 to 1280 x 1280 and loses 280 rows at the top and at the bottom.
        g.drawImage(picture,
                    juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
                    juce::RectanglePlacement::fillDestination);
    }
    return image;
}
} // namespace editor_capture

// The anchor is a fraction of the window's logical height at which composeCaptureFrames puts the
// centre of the camera's view; at 0.5 or less, the view sits in the middle or a little above it.
LoudnessEditorCaptureFrames::Format LoudnessEditorCaptureFrames::getFormat(int format) noexcept
{
    switch (format)
    {
        case 1:
            return {1280, 720, 0.5f};
        case 2:
            return {1920, 1080, 0.48f};
        case 3:
            return {1080, 1080, 0.46f};
        case 4:
            return {1080, 1920, 0.40f};
        default:
            return {};
    }
}

// With 600 frames and a sequence, frame 210 gives 0.5, frames 240 to 479 give 1, frame 510 gives
// 0.5 and frames from 540 on give 0.
float LoudnessEditorCaptureFrames::getWindowOpacity(int f, int total, int backgroundFrameCount) noexcept
{
    if (backgroundFrameCount <= 0)
        return 1.0f;
    if (f < 180)
        return 0.0f;
    // Tested before the fade out, so the fade in wins when a short run makes them overlap: with
    // 200 frames the last one, 199, is still fading in at about 0.24.
    if (f < 240)
        return editor_capture::smoothstep(static_cast<float>(f - 180) / 60.0f);
    if (f < total - 120)
        return 1.0f;
    if (f < total - 60)
        return 1.0f - editor_capture::smoothstep(static_cast<float>(f - (total - 120)) / 60.0f);
    return 0.0f;
}

juce::String LoudnessEditorCaptureFrames::getBackgroundFileName(int frameIndex, int count)
{
    if (count <= 0)
        return {};
    // The second modulo brings a negative index into range: -1 of 30 gives -1, then 29, then
    // picture 30. The check above keeps a count of 0 from being divided by.
    const int number = ((frameIndex % count) + count) % count + 1;
    return juce::String(number).paddedLeft('0', 6) + ".png";
}

float LoudnessEditorCaptureFrames::getCaptureUiScale(const LoudnessCaptureFrames& captureSettings) noexcept
{
    for (int format = 2; format <= 4; ++format)
        if (captureSettings.formatEnabled[static_cast<std::size_t>(format)].load())
            return 2.0f;
    return 1.0f;
}

LoudnessEditorCaptureFrames::LoudnessEditorCaptureFrames(LoudnessAudioProcessorEditor& owner,
                                                         LoudnessCaptureFrames& captureSettings)
    : editor(owner)
    , settings(captureSettings)
{
}

LoudnessEditorCaptureFrames::~LoudnessEditorCaptureFrames() = default;

// Runs after any readback made inside the frame, so the fall of frameRequested tells the waiting
// message thread that the pixels, if there are any, are in place. contextReady is set for
// unrequested frames too, which is what waitUntilRendering relies on.
LoudnessEditorCaptureFrames::FrameScope::~FrameScope()
{
    if (owner == nullptr)
        return;
    owner->contextReady.store(true);
    if (requested)
        owner->frameRequested.store(false);
}

// When this is false the render thread can spare the readback; takeComposite then returns null and
// the frame is composed from the component image.
bool LoudnessEditorCaptureFrames::wantsComposite() const noexcept
{
    return settings.writeVideo.load() || settings.screenshotRequested.load();
}

void LoudnessEditorCaptureFrames::readComposite(int width, int height,
                                                const std::function<void(void* pixels)>& read)
{
    if (width <= 0 || height <= 0)
        return;
    // Held while `read` fills the buffer, so takeComposite cannot see a half-written frame; the
    // message thread may wait here for that long.
    const std::lock_guard<std::mutex> lock(readbackMutex);
    // Four bytes per pixel, multiplied as size_t so that large sizes do not overflow int: 1920 x
    // 1080 needs 8294400 bytes.
    readback.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    read(readback.data());
    readbackWidth = width;
    readbackHeight = height;
    readbackFresh = true;
}

juce::Image LoudnessEditorCaptureFrames::takeComposite()
{
    const std::lock_guard<std::mutex> lock(readbackMutex);
    if (!readbackFresh)
        return {};
    // Cleared on the way out, so one readback is never composed as two different frames.
    readbackFresh = false;
    // Left uncleared because the loop below overwrites every byte; the software type keeps the
    // pixels in ordinary memory for the row copies.
    juce::Image image(juce::Image::ARGB, readbackWidth, readbackHeight, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    // Four-byte pixels already meet the 4-byte row alignment, so the source rows carry no padding.
    const auto rowBytes = static_cast<std::size_t>(readbackWidth) * 4u;
    for (int y = 0; y < readbackHeight; ++y)
    {
        // The GPU's bottom row becomes the image's top row; the bytes are already B, G, R, A.
        const auto* from = readback.data() + static_cast<std::size_t>(readbackHeight - 1 - y) * rowBytes;
        auto* to = pixels.getLinePointer(y);
        std::memcpy(to, from, rowBytes);
        // Byte 3 of each pixel is its alpha. Forcing it to 255 keeps whatever alpha the render
        // target held from blending the editor with the window behind it.
        for (std::size_t x = 3; x < rowBytes; x += 4)
            to[x] = 255;
    }
    return image;
}

bool LoudnessEditorCaptureFrames::waitUntilRendering(int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    while (!isRendering())
    {
        // Asks once more on the way out, since the render thread may have finished its first frame
        // after the loop's test.
        if (juce::Time::getMillisecondCounter() >= deadline || messageManager == nullptr ||
            !messageManager->isThisTheMessageThread())
            return isRendering();
        editor.getOpenGLContext().triggerRepaint();
        // Pumping messages instead of sleeping keeps the interface alive during the wait, so other
        // message handlers can run inside this call.
        messageManager->runDispatchLoopUntil(1);
    }
    return true;
}

bool LoudnessEditorCaptureFrames::waitForCaptureFrame(double timeoutSeconds)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (!isRendering() || messageManager == nullptr || !messageManager->isThisTheMessageThread())
        return false;
    {
        const std::lock_guard<std::mutex> lock(readbackMutex);
        // Drops a readback left by an earlier request, such as one that timed out, so that it
        // cannot pass for this frame.
        readbackFresh = false;
    }
    // A repaint that is still waiting to be painted into the component layer goes into this frame.
    if (auto* renderer = editor.getOpenGLRenderer())
        renderer->paintPendingComponentLayer();
    // Raised only after the old readback is dropped and the pending layer is painted; a frame
    // starting earlier could miss that paint or have its new pixels discarded.
    frameRequested.store(true);
    editor.getOpenGLContext().triggerRepaint();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (frameRequested.load())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutSeconds * 1000.0)
        {
            // Withdrawn so that a later ordinary frame does not serve a request that nobody waits
            // for.
            frameRequested.store(false);
            return false;
        }
        messageManager->runDispatchLoopUntil(1);
    }
    // Also runs when the frame ended without a readback; the composition then falls back to the
    // component image.
    composeCaptureFrames();
    return true;
}

juce::Image LoudnessEditorCaptureFrames::getCaptureFrame(int format)
{
    if (format < 0 || format >= kNumFormats ||
        !settings.formatEnabled[static_cast<std::size_t>(format)].load())
        return {};
    // The returned image shares its pixels with the slot, and the next composition draws over
    // them. A caller that needs this frame for longer must make a copy.
    return frames[static_cast<std::size_t>(format)];
}

// Cameras of disabled formats are passed over, so a format switched on later has not seen earlier
// focuses.
void LoudnessEditorCaptureFrames::setCaptureFocus(const char* name, juce::Rectangle<float> bounds)
{
    for (int format = 0; format < kNumFormats; ++format)
        if (settings.formatEnabled[static_cast<std::size_t>(format)].load())
            cameras[static_cast<std::size_t>(format)].setFocus(name, bounds);
}

void LoudnessEditorCaptureFrames::setAutoPanZoom(bool on)
{
    for (int format = 0; format < kNumFormats; ++format)
        if (settings.formatEnabled[static_cast<std::size_t>(format)].load())
            cameras[static_cast<std::size_t>(format)].enabled = on;
}

void LoudnessEditorCaptureFrames::createImages(int windowWidth, int windowHeight)
{
    const auto picture = editor_capture::readPicture(
        juce::File::getCurrentWorkingDirectory().getChildFile(editor_capture::kBackgroundPicture));
    // Without a picture file this is a transparent square, and the normal colour filled in by
    // composeCaptureFrames shows through it.
    composition[0] = editor_capture::scaledPicture(picture, editor_capture::kBackgroundSize,
                                                   editor_capture::kBackgroundSize);
    // Made even when format 0 is off, because the other formats draw the window from this image.
    frames[0] = juce::Image(juce::Image::ARGB, windowWidth, windowHeight, true);
    for (int format = 1; format < kNumFormats; ++format)
    {
        const auto size = getFormat(format);
        const auto slot = static_cast<std::size_t>(format);
        if (!settings.formatEnabled[slot].load())
        {
            // Null images release the memory and make composeCaptureFrames skip the slot. A format
            // enabled later therefore stays without an image until the images are created again.
            composition[slot] = {};
            frames[slot] = {};
            continue;
        }
        composition[slot] = editor_capture::scaledPicture(composition[0], size.width, size.height);
        frames[slot] = juce::Image(juce::Image::ARGB, size.width, size.height, true);
    }
    imagesCreated = true;
}

void LoudnessEditorCaptureFrames::loadBackgroundSequenceFrame(int frameIndex, int count)
{
    const auto folder = settings.getBackgroundDirectory();
    // An empty folder means the working directory and a relative one is resolved against it;
    // juce::File itself expects an absolute path.
    const auto base = folder.isEmpty() ? juce::File::getCurrentWorkingDirectory()
                      : juce::File::isAbsolutePath(folder)
                          ? juce::File(folder)
                          : juce::File::getCurrentWorkingDirectory().getChildFile(folder);
    const auto picture =
        editor_capture::readPicture(base.getChildFile(getBackgroundFileName(frameIndex, count)));
    if (picture.isValid())
    {
        composition[0] = editor_capture::scaledPicture(picture, editor_capture::kBackgroundSize,
                                                       editor_capture::kBackgroundSize);
        return;
    }
    // A missing or unreadable picture: the embedded default panel texture at its own size.
    if (!defaultBackground.isValid())
    {
        TextureSource panel;
        {
            // The lock covers only the lookup in the shared options; decoding the texture happens
            // after its release.
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            panel = textureSource(TEXTURE_PANEL, PluginGlobalOptions::get());
        }
        defaultBackground = juce::Image(juce::Image::ARGB, editor_capture::kBackgroundSize,
                                        editor_capture::kBackgroundSize, true);
        drawImageFromFileOrData(defaultBackground, panel.data, static_cast<int>(panel.size), {});
    }
    // Shares the pixels with defaultBackground instead of copying them. This holds as long as
    // composition[0] is replaced and never drawn into.
    composition[0] = defaultBackground;
}

juce::Image LoudnessEditorCaptureFrames::paintWindow(juce::DocumentWindow* window, float scale)
{
    // The editor's own painting: the OpenGL context stands in for it inside the window's tree.
    const auto editorImage = editor.createComponentSnapshot(editor.getLocalBounds(), true, scale);
    // Without a parent DocumentWindow, as when a host supplies the window, the editor's picture is
    // the whole result.
    if (window == nullptr)
        return editorImage;
    auto image = window->createComponentSnapshot(window->getLocalBounds(), true, scale);
    if (!image.isValid())
        return editorImage;
    const auto origin = window->getLocalPoint(&editor, juce::Point<int>());
    juce::Graphics g(image);
    // The editor's corner in window coordinates, scaled to image pixels: an origin of (0, 30) at
    // scale 1.5 lands at (0, 45).
    g.drawImageAt(editorImage, juce::roundToInt(static_cast<float>(origin.x) * scale),
                  juce::roundToInt(static_cast<float>(origin.y) * scale));
    return image;
}

juce::Image LoudnessEditorCaptureFrames::paintWindowAround(juce::DocumentWindow* window, float scale,
                                                           const juce::Image& editorPixels)
{
    const auto editorArea = juce::Rectangle<int>(editor.getWidth(), editor.getHeight()).toFloat() * scale;
    // The composite has the size of the render target, which may differ from the editor's scaled
    // size, so it is resampled to that: 1024 x 576 at scale 1.5 becomes 1536 x 864. The lower
    // bound of 1 avoids an empty image.
    if (window == nullptr)
        return editorPixels.rescaled(juce::jmax(1, juce::roundToInt(editorArea.getWidth())),
                                     juce::jmax(1, juce::roundToInt(editorArea.getHeight())));
    juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt(window->getWidth() * scale)),
                      juce::jmax(1, juce::roundToInt(window->getHeight() * scale)), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    {
        // Limits the scale transform to the window's own painting; the editor's pixels further
        // down are placed in image pixels and must not be scaled again.
        const juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::scale(scale));
        window->paint(g);
        // The title-bar buttons and any other child beside the content.
        for (auto* child : window->getChildren())
        {
            // The content is left out because it holds the editor, whose pixels come from the
            // composite.
            if (child == window->getContentComponent() || !child->isVisible())
                continue;
            // setOrigin adds to the current origin, so each child needs its own saved state or the
            // offsets would pile up.
            const juce::Graphics::ScopedSaveState childState(g);
            g.setOrigin(child->getPosition());
            child->paintEntireComponent(g, true);
        }
    }
    const auto origin = window->getLocalPoint(&editor, juce::Point<int>()).toFloat() * scale;
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(editorPixels, editorArea + origin, juce::RectanglePlacement::stretchToFit);
    return image;
}

void LoudnessEditorCaptureFrames::composeCaptureFrames()
{
    auto* window = editor.findParentComponentOfClass<juce::DocumentWindow>();
    // The lower bound keeps the later divisions by the scale away from zero.
    const float s = std::max(0.01f, juce::Desktop::getInstance().getGlobalScaleFactor());
    // The frame's composite when the render thread read one back, else the component image.
    const auto composite = takeComposite();
    const auto windowImage =
        composite.isValid() ? paintWindowAround(window, s, composite) : paintWindow(window, s);
    if (!windowImage.isValid())
        return;
    const int fw = windowImage.getWidth();
    const int fh = windowImage.getHeight();
    // A window that changed its size (a new editor size) gets new images of that size.
    if (!imagesCreated || frames[0].getWidth() != fw || frames[0].getHeight() != fh)
        createImages(fw, fh);
    {
        juce::Graphics g(frames[0]);
        g.fillAll(juce::Colours::black); // every alpha 255
        g.drawImageAt(windowImage, 0, 0);
    }

    // Camera areas are in editor coordinates; this border shifts them into the window image.
    // Without a window it is zero.
    const auto border = window != nullptr ? window->getContentComponentBorder() : juce::BorderSize<int>();
    const auto fallback = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(editor.getWidth()),
                                                 static_cast<float>(editor.getHeight()));
    const float aspect = static_cast<float>(fw) / static_cast<float>(fh);
    // Each composed frame advances the cameras by a fixed sixtieth of a second, so the motion
    // depends on the number of frames and not on how long rendering took.
    for (int format = 0; format < kNumFormats; ++format)
        if (settings.formatEnabled[static_cast<std::size_t>(format)].load())
            cameras[static_cast<std::size_t>(format)].advance(kFrameSeconds, fallback, aspect);

    const int frameIndex = static_cast<int>(settings.frameCount.load());
    const int total = static_cast<int>(settings.totalFrameCount.load());
    const int sequence = settings.backgroundFrameCount.load();
    if (sequence > 0)
        loadBackgroundSequenceFrame(frameIndex, sequence);
    const float opacity = getWindowOpacity(frameIndex, total, sequence);
    const auto fill = editor.getLoudnessProcessor().getEngine().getLookAndFeelManager().getColour(
        LoudnessLookAndFeelManager::ROLE_NORMAL);

    const int logicalWidth = static_cast<int>(static_cast<float>(fw) / s);
    const int logicalHeight = static_cast<int>(static_cast<float>(fh) / s);
    for (int format = 1; format < kNumFormats; ++format)
    {
        const auto slot = static_cast<std::size_t>(format);
        if (!settings.formatEnabled[slot].load() || !frames[slot].isValid())
            continue;
        const auto size = getFormat(format);
        juce::Graphics g(frames[slot]);
        g.fillAll(fill);
        // A background sequence shows in every format; without one each format has its own
        // scaled picture.
        if (sequence > 0)
            g.drawImage(composition[0], frames[slot].getBounds().toFloat(),
                        juce::RectanglePlacement::fillDestination);
        else if (composition[slot].isValid())
            g.drawImageAt(composition[slot], 0, 0);

        const auto view = cameras[slot].bounds;
        float width = static_cast<float>(fw);
        float height = static_cast<float>(fh);
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        // An area smaller than one pixel, such as an empty one, keeps the defaults above and shows
        // the whole window. Otherwise, at scale 2 with a 30-pixel top border and no left one, the
        // view (100, 50, 400, 225) becomes 800 x 450 pixels at (200, 160).
        if (view.getWidth() * s >= 1.0f && view.getHeight() * s >= 1.0f)
        {
            width = view.getWidth() * s;
            height = view.getHeight() * s;
            offsetX = (static_cast<float>(border.getLeft()) + view.getX()) * s;
            offsetY = (static_cast<float>(border.getTop()) + view.getY()) * s;
        }
        // The smaller ratio fits the whole view into the window's logical size: 800 x 450 into
        // 1024 x 576 gives 1.28.
        const float zoom =
            std::min(static_cast<float>(logicalWidth) / width, static_cast<float>(logicalHeight) / height);
        // Centres the logical window area in the output. The offset is negative when the window is
        // larger, which crops it on both sides.
        const int ox = (size.width - logicalWidth) / 2;
        const int oy = (size.height - logicalHeight) / 2;
        // Puts the view's centre on the anchor point. Continuing the example in format 2, ox is
        // 448 and oy is 252, so tx is 512 + 448 - 600 * 1.28 = 192 and ty is 276.48 + 252 - 385 *
        // 1.28 = 35.68.
        const float tx = static_cast<float>(logicalWidth) * 0.5f + static_cast<float>(ox) -
                         (width * 0.5f + offsetX) * zoom;
        const float ty = static_cast<float>(logicalHeight) * size.anchor + static_cast<float>(oy) -
                         (height * 0.5f + offsetY) * zoom;
        const auto transform = juce::AffineTransform::scale(zoom).translated(tx, ty);
        // The background is already drawn by now, so a fully faded window leaves just the
        // background in the frame.
        if (opacity <= 0.0f)
            continue;
        // The shadow follows the whole zoomed window, not the view alone, and is drawn first so
        // that the window covers its inner part.
        const auto shadowArea =
            juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(fw), static_cast<float>(fh))
                .transformedBy(transform)
                .getSmallestIntegerContainer();
        juce::DropShadow(juce::Colour(0x33000000).withMultipliedAlpha(opacity), 2, {2, 2})
            .drawForRectangle(g, shadowArea);
        g.setOpacity(opacity);
        g.drawImageTransformed(frames[0], transform, false);
    }
}
} // namespace ryx
