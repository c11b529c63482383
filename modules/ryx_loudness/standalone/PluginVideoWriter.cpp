/*
 * Turns a run of images into a video file by feeding their pixels to an ffmpeg child process over
 * its standard input. The first writeFrame() fixes the frame size and starts the child; later
 * calls convert into one shared buffer and push it through a non-blocking pipe. Three flags steer
 * the calls: started means a child still has to be stopped, failed latches the first error, and
 * finished closes the writer to more frames. Both fail() and finish() end the child through
 * stopEncoder(), which clears started first so that it is not stopped twice.
 */
#include <ryx_loudness/standalone/PluginVideoWriter.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ryx
{
namespace video_writer
{
/** Time left until `deadline` (juce::Time::getMillisecondCounter), at least 0. */
int remainingMs(std::uint32_t deadline)
{
    const auto now = juce::Time::getMillisecondCounter();
    return deadline > now ? static_cast<int>(deadline - now) : 0;
}

juce::String errnoText(int error)
{
    return juce::String(std::strerror(error));
}
} // namespace video_writer

PluginVideoWriter::PluginVideoWriter(const juce::File& videoFolder, const juce::String& name,
                                     int captureFormat)
    : folder(videoFolder)
    , captureName(name)
    , format(captureFormat)
{
}

PluginVideoWriter::~PluginVideoWriter()
{
    if (!finished)
        finish();
}

const char* PluginVideoWriter::getFormatSuffix(int captureFormat) noexcept
{
    switch (captureFormat)
    {
        case 0:
            return "";
        case 1:
            return "-720p";
        case 2:
            return "-rda-landscape";
        case 3:
            return "-rda-square";
        case 4:
            return "-rda-vertical";
        default:
            return "-unknown";
    }
}

bool PluginVideoWriter::isValidCaptureName(const juce::String& name)
{
    return name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-");
}

juce::File PluginVideoWriter::getVideoFile(const juce::File& videoFolder, const juce::String& name,
                                           int captureFormat)
{
    const auto base = videoFolder == juce::File() ? juce::File::getCurrentWorkingDirectory() : videoFolder;
    return base.getChildFile("tmp." + name + getFormatSuffix(captureFormat) + ".mkv");
}

std::vector<std::string> PluginVideoWriter::getEncoderArguments(int width, int height,
                                                                const juce::File& video)
{
    const auto size = std::to_string(width) + "x" + std::to_string(height);
    // ffmpeg applies options to the file named after them, so the order matters: the first group
    // describes the input "-", which is standard input, the second the output. Raw video has no
    // header, so the pixel format and size given here must match the bytes convertToRgb24() makes.
    return {"ffmpeg",
            "-y",
            "-r",
            "60",
            "-f",
            "rawvideo",
            "-pixel_format",
            "rgb24",
            "-video_size",
            size,
            "-i",
            "-",
            "-c:v",
            "libx265",
            "-crf",
            "0",
            "-pix_fmt",
            "yuv420p",
            "-r",
            "60",
            video.getFullPathName().toStdString()};
}

void PluginVideoWriter::convertToRgb24(const juce::Image& image, int width, int height,
                                       std::vector<std::uint8_t>& out)
{
    // Zeroing the whole buffer first is what makes the padding, an invalid image and an
    // unsupported format come out black. The casts widen before multiplying, so large sizes do not
    // overflow int.
    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    if (!image.isValid())
        return;
    const int w = std::min(width, image.getWidth());
    const int h = std::min(height, image.getHeight());
    const auto pixelFormat = image.getFormat();
    if (pixelFormat != juce::Image::RGB && pixelFormat != juce::Image::ARGB &&
        pixelFormat != juce::Image::SingleChannel)
        return;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
    {
        // Rows are spaced by the target width, not the image's: an image 101 wide in a frame 102
        // wide starts row 1 at byte 306 and leaves bytes 303 to 305 of row 0 black.
        auto* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < w; ++x)
        {
            const auto* pixel = data.getPixelPointer(x, y);
            std::uint8_t r = 0, g = 0, b = 0;
            if (pixelFormat == juce::Image::RGB)
            {
                const auto* p = reinterpret_cast<const juce::PixelRGB*>(pixel);
                r = p->getRed();
                g = p->getGreen();
                b = p->getBlue();
            }
            else if (pixelFormat == juce::Image::ARGB)
            {
                // Works on a copy because unpremultiply() changes the pixel in place and the
                // bitmap is opened read-only.
                auto p = *reinterpret_cast<const juce::PixelARGB*>(pixel);
                p.unpremultiply();
                r = p.getRed();
                g = p.getGreen();
                b = p.getBlue();
            }
            else
            {
                r = g = b = *pixel;
            }
            row[x * 3] = r;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = b;
        }
    }
}

void PluginVideoWriter::fail(const juce::String& message)
{
    if (!failed)
        std::cerr << "Capture video " << getVideoFile(folder, captureName, format).getFullPathName() << ": "
                  << message << "\n"
                  << std::flush;
    failed = true;
    // The encoder gets 2 s to end here, not finishTimeoutMs. For a failure reported by finish(),
    // started is already false and this is skipped.
    if (started)
        stopEncoder(2000);
}

bool PluginVideoWriter::startEncoder(int width, int height)
{
    if (!isValidCaptureName(captureName))
    {
        fail("the capture name may only hold letters, digits, '.', '_' and '-'");
        return false;
    }
    const auto video = getVideoFile(folder, captureName, format);
    if (!video.getParentDirectory().isDirectory())
    {
        fail("the folder does not exist");
        return false;
    }

    // A vanished encoder must surface as a failed write (EPIPE), not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    int fds[2] = {-1, -1};
    // Setting close-on-exec at creation leaves no gap in which a child spawned by another thread
    // could inherit the write end and keep the encoder from seeing the end of its input.
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        fail("failed to create the encoder's pipe: " + video_writer::errnoText(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end becomes the child's standard input (dup2 clears its close-on-exec flag);
    // the write end stays close-on-exec, so the child never holds its own input open.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);

    const auto arguments = getEncoderArguments(width, height, video);
    // These pointers refer to the strings in arguments, so that vector must stay alive and
    // unchanged until the spawn call returns.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int result = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // A started child has its own copy of the read end. Closing the parent's copy as well lets
    // writes fail with EPIPE once the encoder is gone, instead of filling the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // posix_spawnp returns the error number itself, hence errnoText(result) and not errno.
    if (result != 0)
    {
        ::close(fds[1]);
        fail("failed to start the encoder \"ffmpeg\" from PATH: " + video_writer::errnoText(result));
        return false;
    }
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    pipeWrite = fds[1];
    process = child;
    started = true;
    return true;
}

// Loops because the non-blocking pipe may take only part of a frame: done counts the bytes
// accepted, and each retry resumes there. On failure fail() has already reported the error and
// stopped the encoder, so writeFrame() can ignore the result.
bool PluginVideoWriter::writeAll(const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const auto n = ::write(pipeWrite, data + done, size - done);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The pipe is full. The wait starts anew after each partial write, so writeTimeoutMs
        // limits a standstill, not the time a whole frame takes.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd entry{pipeWrite, POLLOUT, 0};
            const int ready = ::poll(&entry, 1, writeTimeoutMs);
            if (ready == 0)
            {
                fail("the encoder accepted no data for " + juce::String(writeTimeoutMs / 1000) + " s");
                return false;
            }
            if (ready < 0 && errno != EINTR)
            {
                fail("waiting for the encoder's pipe failed: " + video_writer::errnoText(errno));
                return false;
            }
            continue;
        }
        fail(n < 0 && errno == EPIPE ? juce::String("the encoder stopped reading")
                                     : "writing to the encoder failed: " + video_writer::errnoText(errno));
        return false;
    }
    return true;
}

void PluginVideoWriter::writeFrame(const juce::Image& frame)
{
    if (failed || finished)
        return;
    const int width = frame.isValid() ? frame.getWidth() : 0;
    const int height = frame.isValid() ? frame.getHeight() : 0;
    if (!started)
    {
        if (width <= 0 || height <= 0)
        {
            fail("the first frame is empty");
            return;
        }
        // Later frames are compared with this unpadded size: 101 x 51 is remembered as such while
        // the encoder is started for 102 x 52.
        frameWidth = width;
        frameHeight = height;
        // 4:2:0 video needs even sizes: an odd frame is padded with black on the right or bottom.
        encoderWidth = (width + 1) & ~1;
        encoderHeight = (height + 1) & ~1;
        if (!startEncoder(encoderWidth, encoderHeight))
            return;
    }
    if (width != frameWidth || height != frameHeight)
    {
        fail("a frame of " + juce::String(width) + " x " + juce::String(height) + " after frames of " +
             juce::String(frameWidth) + " x " + juce::String(frameHeight) + " is refused");
        return;
    }
    convertToRgb24(frame, encoderWidth, encoderHeight, rgb);
    writeAll(rgb.data(), rgb.size());
}

int PluginVideoWriter::stopEncoder(int timeoutMs)
{
    if (!started)
        return 0;
    started = false;
    // Must come before the wait: ffmpeg completes the file only when it reads the end of its
    // input.
    if (pipeWrite >= 0)
        ::close(pipeWrite);
    pipeWrite = -1;

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<std::uint32_t>(timeoutMs);
    int status = 0;
    for (;;)
    {
        const pid_t done = ::waitpid(process, &status, WNOHANG);
        if (done == process)
        {
            process = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 && errno != EINTR)
        {
            process = -1;
            return -1;
        }
        // Checked after waitpid(), so even a timeout of 0 looks at the child once before the kill.
        if (video_writer::remainingMs(deadline) == 0)
            break;
        juce::Thread::sleep(10);
    }
    ::kill(process, SIGKILL);
    // The killed child must still be reaped, or it would remain as a zombie; a signal that
    // interrupts the wait only repeats it.
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR)
    {
    }
    process = -1;
    return -1;
}

bool PluginVideoWriter::finish()
{
    if (finished)
        return !failed;
    finished = true;
    // No child runs when no frame ever arrived, which counts as success, or after an earlier
    // failure, which the result reports.
    if (started)
    {
        const int status = stopEncoder(finishTimeoutMs);
        if (status != 0)
            fail(status < 0 ? "the encoder did not finish within " + juce::String(finishTimeoutMs / 1000) +
                                  " s and was stopped"
                            : "the encoder exited with code " + juce::String(status));
    }
    rgb = {};
    return !failed;
}
} // namespace ryx
