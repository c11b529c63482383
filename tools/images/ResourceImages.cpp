// Draws the default skin textures, logos, compatibility badges and icons into a folder:
//     ryx_resource_images <output folder>
// Every image is computed from fixed seeds, so the bytes are the same on every run; a file is
// written only when its bytes differ from what is already there.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace
{
/** Deterministic value noise in 0..1 on a lattice of `cell` pixels, smoothly interpolated. */
class ValueNoise
{
public:
    // Stays non-explicit because panelTexture() fills an array from bare {seed, cell} pairs.
    // cellSize must be above zero, since at() divides by it.
    ValueNoise(std::uint32_t seed, int cellSize)
        : cell(cellSize)
    {
        // The C++ standard fixes this engine's number sequence, so a seed gives the same lattice
        // with any library. The standard distribution classes carry no such promise, so the
        // scaling to 0..1 is done by hand.
        std::minstd_rand random(seed);
        for (auto& v : lattice)
            v = static_cast<float>(random() - std::minstd_rand::min()) /
                static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
    }

    // Blends the four lattice values around the pixel, first along x, then along y. With cell 32
    // and x = 40, fx is 1.25, so columns 1 and 2 take part and tx is smooth(0.25) = 0.156.
    float at(int x, int y) const
    {
        const float fx = static_cast<float>(x) / static_cast<float>(cell);
        const float fy = static_cast<float>(y) / static_cast<float>(cell);
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const float tx = smooth(fx - static_cast<float>(ix)), ty = smooth(fy - static_cast<float>(iy));
        const float a = value(ix, iy), b = value(ix + 1, iy), c = value(ix, iy + 1),
                    d = value(ix + 1, iy + 1);
        return (a + (b - a) * tx) * (1.0f - ty) + (c + (d - c) * tx) * ty;
    }

private:
    // The slope is zero at t = 0 and t = 1, so neighbouring cells meet without a crease.
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    // The masks keep the index inside the 64 x 64 lattice, so the noise repeats after 64 cells:
    // 256 px for cell 4, 8192 px for cell 128.
    float value(int x, int y) const { return lattice[static_cast<size_t>((x & 63) + 64 * (y & 63))]; }

    int cell;
    std::array<float, 64 * 64> lattice{};
};

// Without the clamp, a result of 256 would wrap to 0 in the narrowing cast.
juce::uint8 toByte(float v)
{
    return static_cast<juce::uint8>(juce::jlimit(0, 255, static_cast<int>(std::lround(v))));
}

// `shade` returns a brightness factor: 0 gives black, 1 the tint itself, and larger values
// brighten until a channel stops at 255. A factor of 0.5 turns a channel of 58 into 29.
juce::Image makeTexture(int width, int height, const std::function<float(int, int)>& shade, juce::Colour tint)
{
    // The image is not cleared first because the loops below set every pixel.
    juce::Image image(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float v = shade(x, y);
            pixels.setPixelColour(x, y,
                                  juce::Colour(toByte(tint.getRed() * v), toByte(tint.getGreen() * v),
                                               toByte(tint.getBlue() * v)));
        }
    return image;
}

// Hashes the coordinates without keeping state, so the order in which pixels are shaded does not
// matter. The products rely on unsigned wrap-around.
float fineGrain(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

juce::Image backgroundTexture()
{
    const ValueNoise coarse(11, 128), medium(12, 32);
    return makeTexture(
        1024, 1024,
        [&](int x, int y)
        {
            const float dx = (static_cast<float>(x) - 512.0f) / 512.0f,
                        dy = (static_cast<float>(y) - 512.0f) / 512.0f;
            // The factor is 1 at the centre, 0.75 in the middle of the left edge and 0.5 in the
            // corner (0, 0), where dx and dy are both -1.
            const float vignette = 1.0f - 0.25f * (dx * dx + dy * dy);
            // The weights add up to 1, so the tint is the brightest colour this texture can reach.
            return (0.55f + 0.25f * coarse.at(x, y) + 0.12f * medium.at(x, y) + 0.08f * fineGrain(x, y)) *
                   vignette;
        },
        juce::Colour(58, 62, 68));
}

juce::Image sliderTexture()
{
    // x / 64 is an integer division, so a streak holds its value for 64 px and reaches the next
    // lattice column after 256 px, while along y the next lattice row comes after 4 px.
    const ValueNoise streaks(21, 4);
    return makeTexture(
        1024, 576,
        [&](int x, int y)
        {
            // Brushed metal: noise stretched along the rows.
            return 0.7f + 0.2f * streaks.at(x / 64, y) + 0.1f * fineGrain(x / 8, y);
        },
        juce::Colour(96, 100, 106));
}

juce::Image meterTexture()
{
    const ValueNoise soft(31, 64);
    return makeTexture(
        1024, 1024,
        [&](int x, int y)
        {
            // Grid lines are one pixel wide. As 1024 is a multiple of 32, the grid itself carries
            // on evenly from one tile to the next.
            const bool line = (x % 32) == 0 || (y % 32) == 0;
            return (line ? 1.0f : 0.8f) * (0.75f + 0.15f * soft.at(x, y) + 0.1f * fineGrain(x, y));
        },
        juce::Colour(40, 44, 50));
}

juce::Image panelTexture()
{
    // Coarse to fine layers with falling weights that add up to 0.5, so the factor stays within
    // 0.5..1. Separate seeds keep the layers from repeating one pattern at several scales.
    const ValueNoise octaves[] = {{41, 256}, {42, 64}, {43, 16}, {44, 4}};
    return makeTexture(
        1024, 1024,
        [&](int x, int y)
        {
            return 0.5f + 0.25f * octaves[0].at(x, y) + 0.13f * octaves[1].at(x, y) +
                   0.07f * octaves[2].at(x, y) + 0.05f * octaves[3].at(x, y);
        },
        juce::Colour(78, 84, 92));
}

// indexedPng() sorts the logo's pixels into these two colours, so a third colour in drawMark()
// would be lost in the palette version.
const juce::Colour kLogoLight(241, 241, 241);
const juce::Colour kLogoAccent(61, 104, 130);

/** The logo mark: a ring with rising level bars, drawn into the given square. */
void drawMark(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The lengths below are fractions of this size, so the mark keeps its proportions from the 48
    // px icon up to the logo.
    const float size = juce::jmin(area.getWidth(), area.getHeight());
    const auto square = area.withSizeKeepingCentre(size, size);
    g.setColour(kLogoAccent);
    // The stroke is centred on the ellipse, so its outer edge lies 0.06 - 0.035 = 0.025 of the
    // size inside the square and is not cut off.
    g.drawEllipse(square.reduced(size * 0.06f), size * 0.07f);

    const auto bars = square.reduced(size * 0.27f);
    // Nine widths hold five bars and the four gaps between them, hence the step of two widths
    // below.
    const float barWidth = bars.getWidth() / 9.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Heights run from 0.3 of the box for i = 0 to 0.3 + 4 * 0.175 = 1 for i = 4.
        const float height = bars.getHeight() * (0.3f + 0.175f * static_cast<float>(i));
        g.setColour(i == 4 ? kLogoAccent : kLogoLight);
        g.fillRoundedRectangle(bars.getX() + barWidth * 2.0f * static_cast<float>(i),
                               bars.getBottom() - height, barWidth, height, barWidth * 0.3f);
    }
}

juce::Image logo()
{
    // Cleared to transparent, as the mark leaves much of the image untouched. It takes a centred
    // square of 443 px, with 15.5 px free at the left and right.
    juce::Image image(juce::Image::ARGB, 474, 443, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    drawMark(g, image.getBounds().toFloat());
    return image;
}

/** One letter of the badges' stroke lettering in a box of 0.6 x 1 (y downwards); V, S, T, A, I
    and O are all the badges need. */
juce::Path letterPath(char letter)
{
    juce::Path p;
    switch (letter)
    {
        case 'V':
            p.startNewSubPath(0.0f, 0.0f);
            p.lineTo(0.3f, 1.0f);
            p.lineTo(0.6f, 0.0f);
            break;
        case 'S':
            p.startNewSubPath(0.58f, 0.14f);
            p.cubicTo(0.45f, -0.02f, 0.02f, -0.02f, 0.02f, 0.25f);
            p.cubicTo(0.02f, 0.5f, 0.58f, 0.45f, 0.58f, 0.74f);
            p.cubicTo(0.58f, 1.02f, 0.14f, 1.04f, 0.02f, 0.86f);
            break;
        case 'T':
            p.startNewSubPath(0.0f, 0.0f);
            p.lineTo(0.6f, 0.0f);
            p.startNewSubPath(0.3f, 0.0f);
            p.lineTo(0.3f, 1.0f);
            break;
        case 'A':
            p.startNewSubPath(0.0f, 1.0f);
            p.lineTo(0.3f, 0.0f);
            p.lineTo(0.6f, 1.0f);
            // At y = 0.66 the legs stand at about x = 0.1 and 0.5, so the crossbar ends on them.
            p.startNewSubPath(0.1f, 0.66f);
            p.lineTo(0.5f, 0.66f);
            break;
        case 'I':
            p.startNewSubPath(0.3f, 0.0f);
            p.lineTo(0.3f, 1.0f);
            break;
        case 'O':
            p.addEllipse(0.0f, 0.0f, 0.6f, 1.0f);
            break;
        // An unknown letter gives an empty path, which badge() shows as a blank of one letter's
        // width.
        default:
            break;
    }
    return p;
}

/** A compatibility badge: a rounded frame around the word in stroke letters, a rule below it. */
juce::Image badge(const char* word)
{
    juce::Image image(juce::Image::ARGB, 474, 443, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat().reduced(24.0f);
    g.setColour(kLogoAccent);
    g.drawRoundedRectangle(bounds, 36.0f, 14.0f);

    // Letters 0.6 of their height wide, gaps of 0.25 of it, at most 150 px high, 40 px inside the frame.
    const int count = static_cast<int>(std::strlen(word));
    // The frame is 426 px wide, which leaves 346 px for the word. "VST" would get 346 / 2.3 =
    // 150.4 and is capped at 150; "ASIO" gets 346 / 3.15 = 109.8. The word needs at least one
    // letter, or the divisor turns negative.
    const float letterHeight =
        std::min(150.0f, (bounds.getWidth() - 80.0f) /
                             (0.6f * static_cast<float>(count) + 0.25f * static_cast<float>(count - 1)));
    const float letterWidth = 0.6f * letterHeight, gap = 0.25f * letterHeight;
    const float width = static_cast<float>(count) * letterWidth + static_cast<float>(count - 1) * gap;
    // The shift of 20 px upwards makes room for the rule under the word.
    const float left = bounds.getCentreX() - width / 2.0f,
                top = bounds.getCentreY() - letterHeight / 2.0f - 20.0f;
    const juce::PathStrokeType stroke(18.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (int i = 0; i < count; ++i)
    {
        auto path = letterPath(word[i]);
        // Scales first and moves second; the other order would scale the offset too. Stroking
        // comes after both, so the line is 18 px thick whatever the letter height.
        path.applyTransform(juce::AffineTransform::scale(letterHeight)
                                .translated(left + static_cast<float>(i) * (letterWidth + gap), top));
        g.strokePath(path, stroke);
    }
    g.setColour(kLogoLight.darker(0.35f));
    g.fillRoundedRectangle(left, top + letterHeight + 45.0f, width, 14.0f, 7.0f);
    return image;
}

juce::Image icon(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const auto bounds = image.getBounds().toFloat();
    // The plate's inset of 3 % and the mark's of 12 % grow with the size: at 48 px the mark gets a
    // square of 36.48 px.
    g.setColour(juce::Colour(36, 40, 46));
    g.fillRoundedRectangle(bounds.reduced(static_cast<float>(size) * 0.03f),
                           static_cast<float>(size) * 0.18f);
    drawMark(g, bounds.reduced(static_cast<float>(size) * 0.12f));
    return image;
}

//==================================================================================================
std::uint32_t crc32(const juce::uint8* data, size_t size, std::uint32_t crc = 0xffffffffu)
{
    // The register is returned without the final inversion, so a result can be passed in again as
    // `crc` to continue over more data. writeChunk() does the inversion.
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// `type` must supply four characters, since four bytes are read from it.
void writeChunk(juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& body)
{
    // The length field counts the body alone, while the CRC covers type and body, which is why
    // those two are joined first.
    out.writeIntBigEndian(static_cast<int>(body.getSize()));
    juce::MemoryBlock typed(type, 4);
    typed.append(body.getData(), body.getSize());
    out.write(typed.getData(), typed.getSize());
    const auto crc = crc32(static_cast<const juce::uint8*>(typed.getData()), typed.getSize()) ^ 0xffffffffu;
    out.writeIntBigEndian(static_cast<int>(crc));
}

/** A palette PNG of the logo: two tones with 128 levels of coverage each (tRNS alpha). */
juce::MemoryBlock indexedPng(const juce::Image& image)
{
    const juce::Colour tones[] = {kLogoLight, kLogoAccent};
    juce::MemoryOutputStream rows;
    {
        // The inner scope is needed: the compressor's destructor flushes its remaining output into
        // `rows`. Reading `rows` earlier would give a truncated IDAT chunk.
        juce::GZIPCompressorOutputStream deflate(rows, 9);
        for (int y = 0; y < image.getHeight(); ++y)
        {
            deflate.writeByte(0); // no filter
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                const auto distance = [&pixel](juce::Colour tone)
                {
                    return std::abs(pixel.getRed() - tone.getRed()) +
                           std::abs(pixel.getGreen() - tone.getGreen()) +
                           std::abs(pixel.getBlue() - tone.getBlue());
                };
                // A tie goes to the light tone. A cleared pixel reads as 0, 0, 0, at distance 723
                // from the light tone and 295 from the accent, so it gets index 128, whose alpha
                // is 0.
                const int tone = distance(tones[1]) < distance(tones[0]) ? 1 : 0;
                // The top bit holds the tone, the low seven bits the halved alpha. An accent pixel
                // of alpha 200 becomes 128 + 100 = 228.
                deflate.writeByte(static_cast<char>(tone * 128 + (pixel.getAlpha() >> 1)));
            }
        }
    }

    juce::MemoryOutputStream header, palette, alpha;
    header.writeIntBigEndian(image.getWidth());
    header.writeIntBigEndian(image.getHeight());
    for (const int b : {8, 3, 0, 0, 0}) // depth 8, palette colour, deflate, adaptive filtering, no interlace
        header.writeByte(static_cast<char>(b));
    // Must mirror the index layout used in the rows. Entry 228 is the accent with alpha 100 * 255
    // / 127 = 200, and entries 127 and 255 are fully opaque.
    for (int i = 0; i < 256; ++i)
    {
        const auto& tone = tones[i / 128];
        palette.writeByte(static_cast<char>(tone.getRed()));
        palette.writeByte(static_cast<char>(tone.getGreen()));
        palette.writeByte(static_cast<char>(tone.getBlue()));
        alpha.writeByte(static_cast<char>(((i % 128) * 255) / 127));
    }

    juce::MemoryOutputStream png;
    const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.write(signature, sizeof(signature));
    // PNG wants IHDR first, PLTE before tRNS, both before IDAT, and IEND last.
    writeChunk(png, "IHDR", header.getMemoryBlock());
    writeChunk(png, "PLTE", palette.getMemoryBlock());
    writeChunk(png, "tRNS", alpha.getMemoryBlock());
    writeChunk(png, "IDAT", rows.getMemoryBlock());
    writeChunk(png, "IEND", {});
    return png.getMemoryBlock();
}

// A failure comes back as an empty block, which writeIfChanged() turns into false, so main() needs
// a single check for both kinds of error.
juce::MemoryBlock encode(juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    if (!format.writeImageToStream(image, out))
        return {};
    return out.getMemoryBlock();
}

bool writeIfChanged(const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Stopping here keeps a failed encoding from replacing an existing image with nothing.
    if (bytes.isEmpty())
        return false;
    juce::MemoryBlock existing;
    // Equal content counts as success and leaves the file's modification time alone.
    if (file.existsAsFile() && file.loadFileAsData(existing) && existing == bytes)
        return true;
    return file.replaceWithData(bytes.getData(), bytes.getSize());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: ryx_resource_images <output folder>\n", stderr);
        return 1;
    }
    // An absolute argument is taken as it stands, a relative one from the working directory.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "ryx_resource_images: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::JPEGImageFormat jpeg;
    // Has to come before the table below, whose initialisers already encode the JPEGs.
    jpeg.setQuality(0.85f);
    juce::PNGImageFormat png;
    const auto logoImage = logo();

    // The images are drawn and encoded in memory before the first file is written.
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        {"background.jpg", encode(jpeg, backgroundTexture())},
        {"slider.jpg", encode(jpeg, sliderTexture())},
        {"meter.jpg", encode(jpeg, meterTexture())},
        {"panel.jpg", encode(jpeg, panelTexture())},
        {"logo.png", encode(png, logoImage)},
        {"logo_indexed.png", indexedPng(logoImage)},
        {"vst_badge.png", encode(png, badge("VST"))},
        {"asio_badge.png", encode(png, badge("ASIO"))},
        {"icon_48.png", encode(png, icon(48))},
        {"icon_256.png", encode(png, icon(256))},
        {"icon_512.png", encode(png, icon(512))},
        {"icon_1024.png", encode(png, icon(1024))},
    };
    // Stops at the first failure. Files written before it stay, and the next run finds them equal
    // and skips them.
    for (const auto& [name, bytes] : files)
        if (!writeIfChanged(folder.getChildFile(name), bytes))
        {
            std::fprintf(stderr, "ryx_resource_images: cannot write %s\n", name);
            return 1;
        }
    return 0;
}
