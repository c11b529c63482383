// The seven functions a bundle exports, and the class factory's function table behind them.
// Nothing thrown inside the bundle crosses the C interface: every failure becomes a result code.

#include "LoudnessAaxDescriptor.h"
#include "LoudnessAaxInstance.h"
#include "LoudnessAaxRuntime.h"
#include "RyxAaxInterface.h"

#include <cstring>
#include <memory>

/** The opaque instance handle of the C interface. */
struct RyxAaxInstance
{
    // Empty until aaxCreateInstance has built the instance. The host receives the handle only
    // after that, so the other functions use this pointer without testing it.
    std::unique_ptr<ryx::LoudnessAaxInstance> instance;
};

namespace ryx
{
namespace
{
/** Revision of the plug-in library these bundles stand in for. */
constexpr uint32_t kAaxLibraryRevision = RYX_AAX_REVISION(2, 8, 1);

// The callable must return a result code, which passes through unchanged. An exception loses its
// type and message here and becomes RYX_AAX_ERROR_FAILED.
template <typename Function> int32_t guardedAaxCall(Function&& function) noexcept
{
    try
    {
        return function();
    }
    catch (...)
    {
        return RYX_AAX_ERROR_FAILED;
    }
}

int32_t aaxCreateInstance(const RyxAaxHostCallbacks* callbacks, RyxAaxInstance** instance)
{
    if (instance == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    // The callbacks are checked before the lambda below dereferences them, and before a processor
    // is built for a host that could not use it.
    if (const int32_t checked = LoudnessAaxInstance::checkCallbacks(callbacks); checked != RYX_AAX_OK)
        return checked;
    return guardedAaxCall(
        [&]
        {
            auto handle = std::make_unique<RyxAaxInstance>();
            auto& runtime = LoudnessAaxRuntime::get();
            // Processor and instance are both built inside this call, as the instance's
            // constructor belongs on the message thread. The lambda captures locals by reference,
            // so it must have finished by the time onMessageThread returns.
            const int32_t called = runtime.onMessageThread(
                [&] {
                    handle->instance =
                        std::make_unique<LoudnessAaxInstance>(runtime.createProcessor(), *callbacks);
                });
            // On failure the unique_ptr frees the handle and *instance keeps its old value.
            // Ownership passes to the host only through the release below, and comes back in
            // aaxDestroyInstance.
            if (called != RYX_AAX_OK)
                return called;
            *instance = handle.release();
            return RYX_AAX_OK;
        });
}

int32_t aaxDestroyInstance(RyxAaxInstance* instance)
{
    if (instance == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    // Deleting the handle runs the instance's destructor, which detaches from the processor and
    // deletes it, so it takes the same route to the message thread as creation.
    return guardedAaxCall([&]
                          { return LoudnessAaxRuntime::get().onMessageThread([&] { delete instance; }); });
}

int32_t aaxPrepare(RyxAaxInstance* instance, double sampleRate, int32_t maximumBlockSize,
                   int32_t sidechainChannels)
{
    if (instance == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    // Runs on the calling thread, without a hop to the message thread. The host must not be
    // processing this instance meanwhile.
    return guardedAaxCall(
        [&] { return instance->instance->prepare(sampleRate, maximumBlockSize, sidechainChannels); });
}

int32_t aaxProcess(RyxAaxInstance* instance, float* const* channels, int32_t numSamples, int32_t bypass)
{
    if (instance == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    // Called directly, without a hop or a guard: the audio thread must not wait for the message
    // thread, and the instance's process is noexcept and turns exceptions into a result code
    // itself. Any non-zero bypass value counts as true.
    return instance->instance->process(channels, numSamples, bypass != 0);
}

int32_t aaxGetLatency(RyxAaxInstance* instance, int32_t* latencySamples)
{
    if (instance == nullptr || latencySamples == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    return instance->instance->getLatency(*latencySamples);
}

int32_t aaxGetChunk(RyxAaxInstance* instance, void* data, int32_t capacity, int32_t* size)
{
    if (instance == nullptr || size == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    return guardedAaxCall(
        [&]
        {
            // Two codes are kept apart: `called` tells whether the function ran on the message
            // thread, `result` what getChunk answered.
            int32_t result = RYX_AAX_ERROR_FAILED;
            int32_t written = 0;
            const int32_t called = LoudnessAaxRuntime::get().onMessageThread(
                [&] { result = instance->instance->getChunk(data, capacity, written); });
            // Once getChunk has run, the size is passed on even if its result is an error. A host
            // can therefore call with null data, read the size and call again: a 500-byte state
            // with a capacity of 100 gives RYX_AAX_ERROR_BUFFER_TOO_SMALL and a size of 500.
            if (called != RYX_AAX_OK)
                return called;
            *size = written;
            return result;
        });
}

int32_t aaxSetChunk(RyxAaxInstance* instance, const void* data, int32_t size)
{
    if (instance == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    return guardedAaxCall(
        [&]
        {
            int32_t result = RYX_AAX_ERROR_FAILED;
            const int32_t called = LoudnessAaxRuntime::get().onMessageThread(
                [&] { result = instance->instance->setChunk(data, size); });
            // A failed hop takes precedence, because `result` then still holds its initial value
            // and says nothing about the state.
            return called != RYX_AAX_OK ? called : result;
        });
}

int32_t aaxGetParameter(RyxAaxInstance* instance, const char* id, float* normalised)
{
    if (instance == nullptr || normalised == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    return guardedAaxCall([&] { return instance->instance->getParameter(id, *normalised); });
}

int32_t aaxSetParameter(RyxAaxInstance* instance, const char* id, float normalised)
{
    if (instance == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    // Stays on the calling thread. The instance marks the change in a thread-local variable, which
    // its listener reads on the same thread.
    return guardedAaxCall([&] { return instance->instance->setParameter(id, normalised); });
}

int32_t aaxGetMeter(RyxAaxInstance* instance, const char* id, float* value)
{
    if (instance == nullptr || value == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    return guardedAaxCall([&] { return instance->instance->getMeter(id, *value); });
}

// All three codes must match; a class that shares only the manufacturer is a different one.
bool sameAaxClass(const RyxAaxClassId& a, const RyxAaxClassId& b) noexcept
{
    return a.manufacturerCode == b.manufacturerCode && a.productCode == b.productCode &&
           a.pluginCode == b.pluginCode;
}
} // namespace
} // namespace ryx

extern "C"
{

    RYX_AAX_EXPORT int32_t ACFStartup(void)
    {
        return ryx::guardedAaxCall([] { return ryx::LoudnessAaxRuntime::get().startup(); });
    }

    RYX_AAX_EXPORT int32_t ACFShutdown(void)
    {
        return ryx::guardedAaxCall([] { return ryx::LoudnessAaxRuntime::get().shutdown(); });
    }

    RYX_AAX_EXPORT int32_t ACFRegisterPlugin(const RyxAaxPluginDescriptor** descriptor)
    {
        if (descriptor == nullptr)
            return RYX_AAX_ERROR_INVALID_ARGUMENT;
        return ryx::guardedAaxCall(
            [&]
            {
                // The result goes into a local first, so the host's pointer is untouched unless
                // registration succeeds.
                const RyxAaxPluginDescriptor* made = nullptr;
                const int32_t result = ryx::LoudnessAaxRuntime::get().registerPlugin(made);
                if (result == RYX_AAX_OK)
                    *descriptor = made;
                return result;
            });
    }

    RYX_AAX_EXPORT int32_t ACFRegisterComponent(uint32_t index, RyxAaxComponentInfo* component)
    {
        if (component == nullptr)
            return RYX_AAX_ERROR_INVALID_ARGUMENT;
        // There is one component, at index 0. A host that counts upwards gets this code at index
        // 1.
        if (index != 0)
            return RYX_AAX_ERROR_UNKNOWN_CLASS;
        RyxAaxComponentInfo info{};
        info.classId = ryx::LoudnessAaxDescriptor::classId();
        // Copies at most one byte less than the field holds. The last byte stays zero from the
        // initialisation above, so the text is terminated even when it is cut.
        std::strncpy(info.effectId, ryx::LoudnessAaxDescriptor::effectId(), sizeof(info.effectId) - 1);
        *component = info;
        return RYX_AAX_OK;
    }

    RYX_AAX_EXPORT int32_t ACFGetClassFactory(const RyxAaxClassId* classId, uint32_t interfaceVersion,
                                              RyxAaxClassFactory* factory)
    {
        if (classId == nullptr || factory == nullptr)
            return RYX_AAX_ERROR_INVALID_ARGUMENT;
        // The version is compared before the class, so a host with another interface version gets
        // the mismatch code even if its class identifier is unknown too.
        if (interfaceVersion != RYX_AAX_INTERFACE_VERSION)
            return RYX_AAX_ERROR_VERSION_MISMATCH;
        if (!ryx::sameAaxClass(*classId, ryx::LoudnessAaxDescriptor::classId()))
            return RYX_AAX_ERROR_UNKNOWN_CLASS;
        // Starts zeroed and is copied to the host in one assignment after all checks, so a refused
        // request leaves the host's table as it was.
        RyxAaxClassFactory table{};
        table.interfaceVersion = RYX_AAX_INTERFACE_VERSION;
        table.createInstance = ryx::aaxCreateInstance;
        table.destroyInstance = ryx::aaxDestroyInstance;
        table.prepare = ryx::aaxPrepare;
        table.process = ryx::aaxProcess;
        table.getLatency = ryx::aaxGetLatency;
        table.getChunk = ryx::aaxGetChunk;
        table.setChunk = ryx::aaxSetChunk;
        table.getParameter = ryx::aaxGetParameter;
        table.setParameter = ryx::aaxSetParameter;
        table.getMeter = ryx::aaxGetMeter;
        *factory = table;
        return RYX_AAX_OK;
    }

    RYX_AAX_EXPORT int32_t ACFCanUnloadNow(void)
    {
        // Returns a yes or no as 1 or 0, not a result code like the other exported functions that
        // return int32_t.
        return ryx::LoudnessAaxRuntime::get().canUnloadNow() ? 1 : 0;
    }

    RYX_AAX_EXPORT int32_t ACFGetSDKVersion(uint32_t* revision)
    {
        if (revision == nullptr)
            return RYX_AAX_ERROR_INVALID_ARGUMENT;
        *revision = ryx::kAaxLibraryRevision;
        return RYX_AAX_OK;
    }
}
