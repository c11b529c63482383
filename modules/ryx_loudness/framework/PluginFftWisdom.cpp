/*
 * Feeds the compiled-in wisdom texts to FFTW's planners once, chooses the flags for later plans
 * and exports what the planners have learned.
 */
#include <ryx_loudness/framework/PluginFftWisdom.h>

#include <fftw3.h>

#include <atomic>
#include <cstdlib>

namespace ryx
{
namespace
{
std::atomic<bool> measuring{false};
bool loaded = false;   // guarded by the planner lock
bool accepted = false; // what the first call found

template <typename Export> std::string exported(Export exportText)
{
    char* text = exportText();
    if (text == nullptr)
        return {};
    std::string result(text);
    // FFTW allocates this text with malloc and leaves it to the caller, so it is copied and then
    // freed here.
    std::free(text);
    return result;
}
} // namespace

bool PluginFftWisdom::loadBuiltInOnce() noexcept
{
    if (loaded)
        return accepted;
    // Set before the imports, so a refused text is not tried again by later calls.
    loaded = true;
    bool ok = true;
    const char* d = builtInDouble();
    if (d != nullptr && *d != '\0')
        ok = fftw_import_wisdom_from_string(d) != 0 && ok;
    const char* f = builtInFloat();
    // The import stands left of && so that it still runs when the double text was refused.
    if (f != nullptr && *f != '\0')
        ok = fftwf_import_wisdom_from_string(f) != 0 && ok;
    accepted = ok;
    return ok;
}

unsigned PluginFftWisdom::planningFlags() noexcept
{
    return measuring.load(std::memory_order_relaxed) ? FFTW_MEASURE : FFTW_ESTIMATE;
}

void PluginFftWisdom::setMeasuring(bool on) noexcept
{
    measuring.store(on, std::memory_order_relaxed);
}

std::string PluginFftWisdom::exportDouble()
{
    return exported([] { return fftw_export_wisdom_to_string(); });
}

std::string PluginFftWisdom::exportFloat()
{
    return exported([] { return fftwf_export_wisdom_to_string(); });
}
} // namespace ryx
