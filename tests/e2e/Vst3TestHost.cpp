/*
 * Loads a VST3 module straight through dlopen and plays the host's part towards it, so tests can
 * see the exact parameter points and state bytes that cross the interface. Plugin's constructor
 * opens the module, creates the component and controller and connects the two; start, process and
 * stop then drive the audio, and the destructor undoes it all in reverse. Parameter changes queued
 * in inputChanges go out with the next process call, and what the plug-in reports is left in
 * outputChanges until the following one. States pass through MemoryStream. Objects the plug-in may
 * keep count their references, while queues and streams belong to the host.
 */
#include "e2e/Vst3TestHost.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <map>

namespace ryx::test::vst3
{
namespace host_detail
{
using Steinberg::FUnknownPrivate::iidEqual;
namespace Vst = Steinberg::Vst;

/** Reference counting for the objects the plug-in may keep or release. */
template <typename Interface> class Counted : public Interface
{
public:
    /** `ownIid` names Interface. */
    explicit Counted(const char* ownIid) noexcept
        : ownIid(ownIid)
    {
    }

    // Answers for FUnknown and the one interface named at construction. Success adds a reference
    // that the caller has to release; failure sets the pointer to null.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, ownIid))
        {
            addRef();
            *obj = static_cast<Interface*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++count; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        // The result of the atomic decrement is kept in a local, so just one caller sees zero, and
        // no member is read after the delete.
        const auto left = --count;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Protected, so outside code cannot delete an object directly and has to go through release.
    // Virtual, so the delete in release also destroys the derived class's members.
    virtual ~Counted() = default;

private:
    const char* ownIid;
    // Starts at 1: whoever creates the object holds the first reference and must release it.
    std::atomic<Steinberg::uint32> count{1};
};

// Keeps one map per value type, so an ID stored with setInt is not found by getFloat. Setting an
// ID again replaces its value, and a getter that finds nothing returns kResultFalse and leaves the
// output untouched.
class AttributeList final : public Counted<Vst::IAttributeList>
{
public:
    AttributeList() noexcept
        : Counted(Vst::IAttributeList_iid)
    {
    }

    Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override
    {
        ints[id] = value;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override
    {
        const auto found = ints.find(id);
        if (found == ints.end())
            return Steinberg::kResultFalse;
        value = found->second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override
    {
        floats[id] = value;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override
    {
        const auto found = floats.find(id);
        if (found == floats.end())
            return Steinberg::kResultFalse;
        value = found->second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API getString(AttrID, Vst::TChar*, Steinberg::uint32) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 size) override
    {
        // Copies the bytes, so the caller's buffer may go away after the call.
        binaries[id] = juce::MemoryBlock(data, size);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& size) override
    {
        const auto found = binaries.find(id);
        if (found == binaries.end())
            return Steinberg::kResultFalse;
        // Points into the stored block without copying. The pointer holds until the same ID is set
        // again or the list is destroyed.
        data = found->second.getData();
        size = static_cast<Steinberg::uint32>(found->second.getSize());
        return Steinberg::kResultOk;
    }

private:
    using AttrID = Vst::IAttributeList::AttrID;
    // The keys are std::string, which copies the ID text and compares it by content, not by
    // pointer.
    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, juce::MemoryBlock> binaries;
};

class Message final : public Counted<Vst::IMessage>
{
public:
    Message() noexcept
        : Counted(Vst::IMessage_iid)
    {
    }

    // The pointer is into the message's own string and goes stale when the ID is set again or the
    // message is destroyed.
    Steinberg::FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // Null becomes an empty ID, since a std::string must not be built from a null pointer.
    void PLUGIN_API setMessageID(Steinberg::FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // Lends the list without adding a reference; a plug-in that wants to keep it beyond the
    // message has to call addRef.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    // Gives back the creation reference instead of deleting, so a list the plug-in still holds
    // outlives its message.
    ~Message() override { attributes->release(); }

    std::string id;
    AttributeList* attributes = new AttributeList();
};

/** Gives the plug-in its messages (JUCE's controller finds its component through one). */
class HostApplication final : public Counted<Vst::IHostApplication>
{
public:
    HostApplication() noexcept
        : Counted(Vst::IHostApplication_iid)
    {
    }

    Steinberg::tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char16_t text[] = u"Ryx test host";
        // Copies the terminating zero too: 13 characters and the zero make 14 units of the 128
        // available.
        std::memcpy(name, text, sizeof(text));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                                 void** obj) override
    {
        *obj = nullptr;
        // Class and interface ID must both match. The new object goes out with its count at 1, and
        // that reference belongs to the plug-in.
        if (iidEqual(cid, Vst::IMessage_iid) && iidEqual(iid, Vst::IMessage_iid))
        {
            *obj = static_cast<Vst::IMessage*>(new Message());
            return Steinberg::kResultOk;
        }
        if (iidEqual(cid, Vst::IAttributeList_iid) && iidEqual(iid, Vst::IAttributeList_iid))
        {
            *obj = static_cast<Vst::IAttributeList*>(new AttributeList());
            return Steinberg::kResultOk;
        }
        return Steinberg::kNoInterface;
    }
};

// Returns null for a null object or an unsupported interface. Otherwise the result carries its own
// reference, which the destructor of Plugin releases separately from the object it was asked of.
template <typename Interface> Interface* query(Steinberg::FUnknown* unknown, const Steinberg::TUID iid)
{
    void* obj = nullptr;
    if (unknown == nullptr || unknown->queryInterface(iid, &obj) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

juce::String fromString128(const Vst::String128 text)
{
    juce::String result;
    // Stops at the zero or after 128 units, so a title that fills the whole array without a
    // terminator is not read past its end.
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += juce::juce_wchar(text[i]);
    return result;
}
} // namespace host_detail

//==================================================================================================
Steinberg::tresult PLUGIN_API ParamValueQueue::queryInterface(const Steinberg::TUID iid, void** obj)
{
    using host_detail::iidEqual;
    // Adds no reference, unlike Counted: the queue's life is governed by the unique_ptr in
    // ParameterChanges.
    if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, Steinberg::Vst::IParamValueQueue_iid))
    {
        *obj = static_cast<Steinberg::Vst::IParamValueQueue*>(this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API ParamValueQueue::getPoint(Steinberg::int32 index,
                                                        Steinberg::int32& sampleOffset,
                                                        Steinberg::Vst::ParamValue& value)
{
    // An index out of range is refused before either output is written.
    if (index < 0 || index >= getPointCount())
        return Steinberg::kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].first;
    value = points[static_cast<std::size_t>(index)].second;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ParamValueQueue::addPoint(Steinberg::int32 sampleOffset,
                                                        Steinberg::Vst::ParamValue value,
                                                        Steinberg::int32& index)
{
    // The count before the append is the index of the new point. Points stay in the order they
    // were added and are not sorted by offset, so callers add them in rising order.
    index = getPointCount();
    points.emplace_back(sampleOffset, value);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ParameterChanges::queryInterface(const Steinberg::TUID iid, void** obj)
{
    using host_detail::iidEqual;
    if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, Steinberg::Vst::IParameterChanges_iid))
    {
        *obj = static_cast<Steinberg::Vst::IParameterChanges*>(this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(Steinberg::int32 index)
{
    // The queue is lent; ParameterChanges goes on owning it.
    return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get()
                                                     : nullptr;
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API
ParameterChanges::addParameterData(const Steinberg::Vst::ParamID& id, Steinberg::int32& index)
{
    // One queue per parameter: a second call with the same ID returns the existing queue, so two
    // values set before one block become two points in it.
    for (std::size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->id == id)
        {
            index = static_cast<Steinberg::int32>(i);
            return queues[i].get();
        }
    index = getParameterCount();
    // Each queue is allocated on its own, so pointers handed out earlier stay valid when the
    // vector grows.
    queues.push_back(std::make_unique<ParamValueQueue>(id));
    return queues.back().get();
}

// Null means that no queue was added for this parameter, which is how the tests see that a block
// wrote nothing.
const ParamValueQueue* ParameterChanges::find(Steinberg::Vst::ParamID id) const
{
    for (const auto& queue : queues)
        if (queue->id == id)
            return queue.get();
    return nullptr;
}

// Adds no reference: getState and setState keep the stream on the stack, so it must not be used
// after their call returns.
Steinberg::tresult PLUGIN_API MemoryStream::queryInterface(const Steinberg::TUID iid, void** obj)
{
    using host_detail::iidEqual;
    if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, Steinberg::IBStream_iid))
    {
        *obj = static_cast<Steinberg::IBStream*>(this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API MemoryStream::read(void* buffer, Steinberg::int32 numBytes,
                                                 Steinberg::int32* numBytesRead)
{
    const auto available = static_cast<Steinberg::int64>(data.getSize()) - position;
    // Limits the request to what is left and turns a negative size into 0. With 100 bytes and the
    // position at 90, a request for 32 copies 10.
    const auto count = static_cast<Steinberg::int32>(juce::jlimit<Steinberg::int64>(0, available, numBytes));
    if (count > 0)
        std::memcpy(buffer, static_cast<const char*>(data.getData()) + position,
                    static_cast<std::size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    // Reading at the end also succeeds, with a count of 0, so callers detect the end by the count
    // and not by the result.
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API MemoryStream::write(void* buffer, Steinberg::int32 numBytes,
                                                  Steinberg::int32* numBytesWritten)
{
    if (numBytes > 0)
        data.append(buffer, static_cast<std::size_t>(numBytes));
    // Data is appended, so the position after a write is the total size.
    position = static_cast<Steinberg::int64>(data.getSize());
    if (numBytesWritten != nullptr)
        *numBytesWritten = juce::jmax(0, numBytes);
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API MemoryStream::seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                                 Steinberg::int64* result)
{
    const auto size = static_cast<Steinberg::int64>(data.getSize());
    // Modes other than current and end count from the start.
    const Steinberg::int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? size : 0;
    // Clamped to the data, which keeps the remaining size in read from going negative. In 100
    // bytes, -10 from the end gives 90 and +5 from the end gives 100.
    position = juce::jlimit<Steinberg::int64>(0, size, base + pos);
    if (result != nullptr)
        *result = position;
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API MemoryStream::tell(Steinberg::int64* pos)
{
    if (pos != nullptr)
        *pos = position;
    return Steinberg::kResultTrue;
}

//==================================================================================================
struct Plugin::Module
{
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    host_detail::HostApplication* hostApplication = new host_detail::HostApplication();

    // The order matters: the factory's code lies in the module, so it is released before
    // ModuleExit and dlclose. ModuleExit runs only after a successful ModuleEntry. The host
    // application goes last, because the module may hold it until it is unloaded.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exitModule = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit")))
                exitModule();
        if (handle != nullptr)
            dlclose(handle);
        hostApplication->release();
    }
};

// Each failing step leaves its reason in error and returns early. The destructor checks every
// pointer, so a half-built object is still torn down.
Plugin::Plugin(const juce::File& bundle)
    : module(std::make_unique<Module>())
{
    namespace Vst = Steinberg::Vst;
    using host_detail::query;
    const auto binaries = bundle.getChildFile("Contents").getChildFile("x86_64-linux");
    const auto files = binaries.findChildFiles(juce::File::findFiles, false, "*.so");
    if (files.isEmpty())
    {
        error = "no module in " + binaries.getFullPathName();
        return;
    }
    // RTLD_NOW resolves all function symbols here, so a missing one fails the load instead of a
    // later call. RTLD_LOCAL keeps the module's symbols from serving other libraries.
    module->handle = dlopen(files[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (module->handle == nullptr)
    {
        error = "dlopen failed: " + juce::String(dlerror());
        return;
    }
    auto enter = reinterpret_cast<bool (*)(void*)>(dlsym(module->handle, "ModuleEntry"));
    auto getFactory =
        reinterpret_cast<Steinberg::IPluginFactory* (*)()>(dlsym(module->handle, "GetPluginFactory"));
    // The assignment inside the condition records whether ModuleEntry succeeded, and it is reached
    // only when both functions were found.
    if (enter == nullptr || getFactory == nullptr || !(module->entered = enter(module->handle)))
    {
        error = "the module exports no VST3 entry";
        return;
    }
    module->factory = getFactory();
    if (module->factory == nullptr)
    {
        error = "no factory";
        return;
    }

    // Takes the first audio effect class that can be created. Classes of another category are
    // passed over, and a failed creation moves on to the next.
    for (Steinberg::int32 i = 0; i < module->factory->countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info{};
        if (module->factory->getClassInfo(i, &info) != Steinberg::kResultOk ||
            std::strcmp(info.category, kVstAudioEffectClass) != 0)
            continue;
        void* obj = nullptr;
        if (module->factory->createInstance(info.cid, Vst::IComponent_iid, &obj) == Steinberg::kResultOk)
            component = static_cast<Vst::IComponent*>(obj);
    }
    if (component == nullptr || component->initialize(module->hostApplication) != Steinberg::kResultOk)
    {
        error = "no audio component";
        return;
    }
    // A second interface of the same component, with a reference of its own.
    processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);

    // The component names the class of its controller, which the factory then creates as an object
    // of its own.
    Steinberg::TUID controllerId{};
    void* obj = nullptr;
    if (component->getControllerClassId(controllerId) == Steinberg::kResultOk &&
        module->factory->createInstance(controllerId, Vst::IEditController_iid, &obj) == Steinberg::kResultOk)
        controller = static_cast<Vst::IEditController*>(obj);
    if (processor == nullptr || controller == nullptr ||
        controller->initialize(module->hostApplication) != Steinberg::kResultOk)
    {
        error = "no audio processor or controller";
        return;
    }
    componentConnection = query<Vst::IConnectionPoint>(component, Vst::IConnectionPoint_iid);
    controllerConnection = query<Vst::IConnectionPoint>(controller, Vst::IConnectionPoint_iid);
    if (componentConnection == nullptr || controllerConnection == nullptr)
    {
        error = "no connection points";
        return;
    }
    // The controller first, as hosts do: it finds the component through a message.
    controllerConnection->connect(componentConnection);
    componentConnection->connect(controllerConnection);
}

Plugin::~Plugin()
{
    // Processing has to end before the connections and objects are taken down. This does nothing
    // if start never succeeded.
    stop();
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect(controllerConnection);
        controllerConnection->disconnect(componentConnection);
    }
    for (auto* connection : {componentConnection, controllerConnection})
        if (connection != nullptr)
            connection->release();
    if (controller != nullptr)
    {
        // terminate comes before the last release, while the object is certain to exist. The
        // module is unloaded only after this body, when the members are destroyed.
        controller->terminate();
        controller->release();
    }
    if (processor != nullptr)
        processor->release();
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

std::optional<Steinberg::Vst::ParamID> Plugin::findParameter(const juce::String& title)
{
    // Matches the whole title and returns the first hit. Without a controller the loop does not
    // run and the result is empty.
    for (Steinberg::int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk &&
            host_detail::fromString128(info.title) == title)
            return info.id;
    }
    return std::nullopt;
}

bool Plugin::start(double sampleRate, int maxBlock)
{
    rate = sampleRate;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maxBlock,
                                       sampleRate};
    // VST3 wants the setup while the component is inactive, so it comes before setActive. maxBlock
    // is the largest block that process may then be given.
    if (processor->setupProcessing(setup) != Steinberg::kResultOk ||
        component->setActive(true) != Steinberg::kResultOk)
        return false;
    // Set only once activation has succeeded, so stop has nothing to undo after a failed start.
    active = true;
    processor->setProcessing(true);
    return true;
}

void Plugin::stop()
{
    if (!active)
        return;
    // The reverse of start: processing ends first, then the component is deactivated. Clearing
    // active makes a second call harmless.
    processor->setProcessing(false);
    component->setActive(false);
    active = false;
}

Steinberg::tresult Plugin::process(int numSamples, bool playing, float (*input)(std::int64_t sample))
{
    namespace Vst = Steinberg::Vst;
    const auto n = static_cast<std::size_t>(numSamples);
    std::vector<float> inLeft(n), inRight(n), silence(n, 0.0f), sideLeft(n, 0.0f), sideRight(n, 0.0f);
    // Both channels get the same signal, computed from the running position, so the tone continues
    // across blocks of different lengths.
    for (std::size_t i = 0; i < n; ++i)
        inLeft[i] = inRight[i] = input(samplePosition + static_cast<std::int64_t>(i));
    // Sized to this block and zeroed, so samples of an earlier block cannot pass for new output.
    outputLeft.assign(n, 0.0f);
    outputRight.assign(n, 0.0f);

    float* mainIn[] = {inLeft.data(), inRight.data()};
    float* sideIn[] = {sideLeft.data(), sideRight.data()};
    float* mainOut[] = {outputLeft.data(), outputRight.data()};
    Vst::AudioBusBuffers inputs[2];
    inputs[0].numChannels = 2;
    inputs[0].channelBuffers32 = mainIn;
    inputs[1].numChannels = 2;
    inputs[1].channelBuffers32 = sideIn;
    Vst::AudioBusBuffers outputs[1];
    outputs[0].numChannels = 2;
    outputs[0].channelBuffers32 = mainOut;

    Vst::ProcessContext context{};
    // The tempo counts only while its valid flag is set; the playing flag follows the caller.
    context.state = (playing ? Vst::ProcessContext::kPlaying : 0) | Vst::ProcessContext::kTempoValid;
    context.sampleRate = rate;
    context.projectTimeSamples = samplePosition;
    context.tempo = 120.0;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    // Both input buses are filled in above, but the second, silent one is offered only to a
    // component that has more than one.
    data.numInputs = component->getBusCount(Vst::kAudio, Vst::kInput) > 1 ? 2 : 1;
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = outputs;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    // Cleared before the call so that the results hold this block's points alone, and they stay
    // readable until the next call.
    outputChanges.clear();
    const auto result = processor->process(data);
    // Cleared after the call so that a queued change is delivered once.
    inputChanges.clear();
    // The position stands still while stopped, so stopped blocks repeat the same input, and
    // playback resumes where it left off.
    if (playing)
        samplePosition += numSamples;
    return result;
}

juce::MemoryBlock Plugin::getState()
{
    MemoryStream stream;
    // A failed save gives an empty block, not a partly written one.
    if (component->getState(&stream) != Steinberg::kResultOk)
        return {};
    return stream.data;
}

// Passes the plug-in's result on unchanged, so a test can accept a refusal of damaged data yet
// demand success for a good state.
Steinberg::tresult Plugin::setState(const juce::MemoryBlock& state)
{
    MemoryStream stream(state);
    return component->setState(&stream);
}
} // namespace ryx::test::vst3
