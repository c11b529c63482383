// Measures FFTW plans for the real-FFT sizes the products use and writes them as a C++ source
// that the loudness library compiles in (see PluginFftWisdom). Usage:
//     ryx_fft_wisdom <output.cpp> [<cache folder>]
// The plans are measured through the library's own FFT wrapper, so they are made for exactly
// the transforms (layout, alignment, flags) it runs. The output file is rewritten only when its
// text changes. With a cache folder, a measured result is kept there under a key made of the
// FFTW versions, the CPU (model and feature flags) and the sizes, and reused by every later run
// with the same key, so one machine measures once whatever the number of build folders.

#include <ryx_loudness/framework/PluginFftWisdom.h>
#include <ryx_loudness/framework/PluginRealFftCore.h>

#include <fftw3.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ryx
{
// The generator plans from nothing.
const char* PluginFftWisdom::builtInDouble() noexcept
{
    return "";
}
const char* PluginFftWisdom::builtInFloat() noexcept
{
    return "";
}
} // namespace ryx

namespace
{
// Double precision: spectrum analysers and partitioned convolution (powers of two) and the
// frame transforms of two hops of 30 ms at the common sample rates. Single precision: the
// minimum-phase workspace of the contour kernels (4 x the kernel length, a power of two).
std::set<int> doubleSizes()
{
    std::set<int> sizes;
    for (int n = 32; n <= (1 << 17); n *= 2)
        sizes.insert(n);
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        sizes.insert(2 * static_cast<int>(std::lround(0.03 * rate)));
    return sizes;
}

std::set<int> floatSizes()
{
    std::set<int> sizes;
    for (int n = 1024; n <= (1 << 18); n *= 2)
        sizes.insert(n);
    return sizes;
}

template <typename Real> void measure(const std::set<int>& sizes)
{
    for (int n : sizes)
    {
        ryx::PluginRealFftCore<Real> fft;
        if (!fft.prepare(n))
            std::cerr << "ryx_fft_wisdom: no plan for " << n << " points\n";
    }
}

std::string rawLiteral(const std::string& text)
{
    // The wisdom text is a Lisp-like list of names and numbers: it never holds ")ryxw".
    return "R\"ryxw(" + text + ")ryxw\"";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

/** The lines of /proc/cpuinfo that decide which code paths FFTW may take: the first CPU's model
    name and its feature flags. Empty where there is no such file. */
std::string cpuDescription()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line, model, flags;
    while (std::getline(in, line) && (model.empty() || flags.empty()))
    {
        if (model.empty() && line.rfind("model name", 0) == 0)
            model = line;
        else if (flags.empty() && line.rfind("flags", 0) == 0)
            flags = line;
    }
    return model + "\n" + flags;
}

/** Cache key of a measurement: FNV-1a over everything its result depends on. */
std::string cacheKey()
{
    std::ostringstream what;
    what << "ryx-fft-wisdom-2\n" << fftw_version << "\n" << fftwf_version << "\n" << cpuDescription() << "\n";
    for (int n : doubleSizes())
        what << n << ' ';
    what << "\n";
    for (int n : floatSizes())
        what << n << ' ';
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : what.str())
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

/** Writes the output file when its text differs from `text`; false when it cannot be written. */
bool update(const std::string& path, const std::string& text)
{
    if (readFile(path) == text)
        return true;
    if (writeFile(path, text))
        return true;
    std::cerr << "ryx_fft_wisdom: cannot write " << path << "\n";
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: ryx_fft_wisdom <output.cpp> [<cache folder>]\n";
        return 2;
    }
    const std::string path = argv[1];
    const std::string cached = argc == 3 ? std::string(argv[2]) + "/fft-wisdom-" + cacheKey() + ".cpp" : "";
    if (!cached.empty())
    {
        const std::string text = readFile(cached);
        if (!text.empty())
        {
            std::printf("FFT plans taken from %s\n", cached.c_str());
            return update(path, text) ? 0 : 1;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    ryx::PluginFftWisdom::setMeasuring(true);
    measure<double>(doubleSizes());
    measure<float>(floatSizes());
    const std::string doubleText = ryx::PluginFftWisdom::exportDouble();
    const std::string floatText = ryx::PluginFftWisdom::exportFloat();
    if (doubleText.empty() || floatText.empty())
    {
        std::cerr << "ryx_fft_wisdom: FFTW exported no wisdom\n";
        return 1;
    }

    std::ostringstream out;
    out << "// Generated by tools/fft_wisdom at build time: FFTW plans measured on the build machine.\n"
           "#include <ryx_loudness/framework/PluginFftWisdom.h>\n\n"
           "namespace ryx\n{\n"
           "const char* PluginFftWisdom::builtInDouble() noexcept\n{\n    return "
        << rawLiteral(doubleText)
        << ";\n}\n\n"
           "const char* PluginFftWisdom::builtInFloat() noexcept\n{\n    return "
        << rawLiteral(floatText) << ";\n}\n} // namespace ryx\n";
    const std::string text = out.str();
    if (!update(path, text))
        return 1;
    if (!cached.empty())
    {
        // Written aside and renamed, so a build running beside this one never reads half a file.
        const std::string partial = cached + ".partial-" + std::to_string(static_cast<long long>(getpid()));
        if (writeFile(partial, text))
            std::rename(partial.c_str(), cached.c_str());
        else
            std::remove(partial.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("FFT plans measured in %.1f s\n", seconds);
    return 0;
}
