// The VST3 entry point of the gain product's VST3 deliverable. JUCE's VST3 layer is compiled
// with its entry renamed to ryxJuceGetPluginFactory; the factory exported here forwards to
// JUCE's and puts every audio component of our processor into LoudnessVst3Component, which
// writes the native gain-change automation into the host's output parameter changes.
//
// Compiled into the VST3 deliverable only (it needs the VST3 SDK and JUCE's plug-in client).

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/processor/vst3/LoudnessVst3Component.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

// Keeps one shared Factory for the host: GetPluginFactory builds it around JUCE's factory on the
// first call and afterwards hands out the same object with one more reference. Information queries
// pass straight through to JUCE. createInstance lets JUCE build the object, asks it for our
// interface id and, if it answers, gives the host an interface of the wrapper instead. The last
// release clears the shared pointer and deletes the Factory, so a later GetPluginFactory call
// starts afresh.
extern "C" Steinberg::IPluginFactory* PLUGIN_API ryxJuceGetPluginFactory();

namespace ryx
{
namespace vst3_factory
{
/** Forwards every call to JUCE's factory; wraps the audio components it creates. */
class Factory final : public Steinberg::IPluginFactory3
{
public:
    // Takes over a reference the caller already holds: there is no addRef here, and the destructor
    // releases it.
    explicit Factory(Steinberg::IPluginFactory3& juceFactory) noexcept
        : inner(juceFactory)
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        // The base interface ids are answered with this object too. Passing them on to JUCE's
        // factory would let a host create components that are never wrapped.
        if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, Steinberg::IPluginFactory_iid) ||
            iidEqual(iid, Steinberg::IPluginFactory2_iid) || iidEqual(iid, Steinberg::IPluginFactory3_iid))
        {
            addRef();
            *obj = static_cast<Steinberg::IPluginFactory3*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override
    {
        return inner.getFactoryInfo(info);
    }
    Steinberg::int32 PLUGIN_API countClasses() override { return inner.countClasses(); }
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override
    {
        return inner.getClassInfo(index, info);
    }
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override
    {
        return inner.getClassInfo2(index, info);
    }
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                      Steinberg::PClassInfoW* info) override
    {
        return inner.getClassInfoUnicode(index, info);
    }
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override
    {
        return inner.setHostContext(context);
    }

    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;

private:
    // Private, so that only release() can end the object's life; gives back the JUCE reference
    // taken over at construction.
    ~Factory() { inner.release(); }

    Steinberg::IPluginFactory3& inner;
    // Starts at 1 for the caller that GetPluginFactory creates the object for, which is why that
    // path has no addRef.
    std::atomic<Steinberg::uint32> refCount{1};
};

// Holds no reference of its own; it is valid only while a host still holds one.
Factory* theFactory = nullptr;

Steinberg::uint32 PLUGIN_API Factory::release()
{
    // Kept in a local because the members are gone once the object has deleted itself.
    const auto remaining = --refCount;
    if (remaining == 0)
    {
        // Cleared before the delete, so that the next GetPluginFactory call doesn't return a
        // dangling pointer.
        if (theFactory == this)
            theFactory = nullptr;
        delete this;
    }
    return remaining;
}

Steinberg::tresult PLUGIN_API Factory::createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                      void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;
    *obj = nullptr;
    void* created = nullptr;
    // Asks for FUnknown and not for the host's iid: the object has to be probed first, and the
    // requested interface must come from the wrapper where there is one.
    const auto result = inner.createInstance(cid, Steinberg::FUnknown_iid, &created);
    if (result != Steinberg::kResultOk || created == nullptr)
        return result;
    auto* unknown = static_cast<Steinberg::FUnknown*>(created);

    // Only an audio component of ours answers our interface id, with its processor.
    void* found = nullptr;
    LoudnessVst3Component* wrapper = nullptr;
    if (unknown->queryInterface(reinterpret_cast<const char*>(LoudnessAutomationPoints::interfaceId),
                                &found) == Steinberg::kResultOk &&
        found != nullptr)
    {
        // The answer is cast directly, so whatever responds to this id has to return exactly a
        // LoudnessAudioProcessor pointer.
        auto& processor = *static_cast<LoudnessAudioProcessor*>(found);
        wrapper = LoudnessVst3Component::create(*unknown, processor, processor.getAutomationPoints());
    }
    Steinberg::tresult answer = Steinberg::kNoInterface;
    if (wrapper != nullptr)
    {
        // The query takes the host's reference before ours is released; in the other order the
        // wrapper could be destroyed before the host got it.
        answer = wrapper->queryInterface(iid, obj);
        wrapper->release();
    }
    else
    {
        answer = unknown->queryInterface(iid, obj);
    }
    // Drops the reference from JUCE's createInstance on both paths; the object lives on through
    // references taken since.
    unknown->release();
    return answer;
}
} // namespace vst3_factory
} // namespace ryx

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using ryx::vst3_factory::theFactory;
    if (theFactory != nullptr)
    {
        theFactory->addRef();
        return theFactory;
    }
    auto* juceFactory = ryxJuceGetPluginFactory();
    if (juceFactory == nullptr)
        return nullptr;
    void* factory3 = nullptr;
    const auto found = juceFactory->queryInterface(Steinberg::IPluginFactory3_iid, &factory3);
    // The successful query added its own reference, so this first one is released before the
    // check, which also covers the failing path.
    juceFactory->release();
    if (found != Steinberg::kResultOk || factory3 == nullptr)
        return nullptr;
    theFactory = new ryx::vst3_factory::Factory(*static_cast<Steinberg::IPluginFactory3*>(factory3));
    return theFactory;
}
