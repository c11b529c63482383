#pragma once

// A small VST3 host of our own, on the SDK's interfaces alone: it loads a VST3 bundle's module,
// creates and connects the audio component and its controller, runs blocks with its own
// parameter-change lists (so a test sees every point a plug-in writes, at its sample offset) and
// moves component states through its own streams.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ryx::test::vst3
{
/** One parameter's points of a block, in the order they were added. */
class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id)
        : id(id)
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // owned by its list
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override
    {
        return static_cast<Steinberg::int32>(points.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    const Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

/** The parameter changes of one block, in either direction. */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // owned by the test
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override
    {
        return static_cast<Steinberg::int32>(queues.size());
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    /** The queue of `id`, null when the block has none. */
    const ParamValueQueue* find(Steinberg::Vst::ParamID id) const;
    void clear() { queues.clear(); }

    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

/** A stream over a memory block, read from the start and written at the end. */
class MemoryStream final : public Steinberg::IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(juce::MemoryBlock data)
        : data(std::move(data))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // owned by the test
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    juce::MemoryBlock data;
    Steinberg::int64 position = 0;
};

/**
    One plug-in instance: component and controller created from the module's factory, both
    initialised with the host context and connected, the processing set up for stereo 32-bit
    blocks. Every failure is recorded in `error`; a test checks `ok()` first.
*/
class Plugin
{
public:
    /** Loads the module of a VST3 bundle (its folder) and makes one instance. */
    explicit Plugin(const juce::File& bundle);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return error.isEmpty(); }
    juce::String error;

    /** The id of the controller's parameter titled `title`; none when there is no such one. */
    std::optional<Steinberg::Vst::ParamID> findParameter(const juce::String& title);

    /** Sets up processing at `sampleRate` with blocks of at most `maxBlock` and activates. */
    bool start(double sampleRate, int maxBlock);
    /** Deactivates. */
    void stop();

    /** Runs one stereo block of `numSamples` through the main input (the sidechain silent);
        `input` fills sample i of the block. Transport playing or stopped; the output changes are
        cleared first. Returns the component's result. */
    Steinberg::tresult process(int numSamples, bool playing, float (*input)(std::int64_t sample));

    /** The component's state; empty on failure. */
    juce::MemoryBlock getState();
    /** Hands the component a state; the component's result. */
    Steinberg::tresult setState(const juce::MemoryBlock& state);

    ParameterChanges inputChanges;  ///< sent with the next block, then cleared
    ParameterChanges outputChanges; ///< what the last block wrote
    std::vector<float> outputLeft, outputRight;
    std::int64_t samplePosition = 0; ///< project time of the next block

private:
    struct Module;
    std::unique_ptr<Module> module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    double rate = 48000.0;
    bool active = false;
};
} // namespace ryx::test::vst3
