#pragma once

// The VST3 audio component as the gain product's VST3 deliverable exports it: JUCE's component
// inside a forwarding shell that writes the processor's automation points (the native
// gain-change write-back) into the host's output parameter changes of each block, and that
// keeps damaged host states from the part of JUCE's component that reads them unchecked.
//
// Compiled into the VST3 deliverable only (it needs the VST3 SDK and JUCE's plug-in client).

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>

namespace juce
{
class AudioProcessor;
}

namespace ryx
{
class LoudnessAutomationPoints;

class LoudnessVst3Component final : public Steinberg::Vst::IComponent,
                                    public Steinberg::Vst::IAudioProcessor,
                                    public Steinberg::Vst::IUnitInfo,
                                    public Steinberg::Vst::IConnectionPoint,
                                    public Steinberg::Vst::IProcessContextRequirements
{
public:
    /** Wraps `inner`, JUCE's component (one reference taken), whose processor is `processor`
        with its point list `points`; attaches itself to the list. Null when `inner` lacks one
        of the interfaces a JUCE component has. Starts with one reference, the caller's. */
    static LoudnessVst3Component* create(Steinberg::FUnknown& inner, juce::AudioProcessor& processor,
                                         LoudnessAutomationPoints& points);

    /** The VST3 id JUCE's VST3 layer gives the processor's parameter of `index`. */
    static Steinberg::Vst::ParamID getParamId(const juce::AudioProcessor& processor, int index);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                              Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                              Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    /** Reads the host's stream whole and hands JUCE's component the part it reads safely: a
        state whose wrapper data are damaged is refused (kResultFalse, logged). */
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    /** Empties the point list, lets JUCE's component process, then adds the block's points to
        the host's output parameter changes, each offset limited to the block. */
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IUnitInfo
    Steinberg::int32 PLUGIN_API getUnitCount() override;
    Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex,
                                              Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                     Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId,
                                                 Steinberg::int32 programIndex,
                                                 Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId,
                                                 Steinberg::int32 programIndex,
                                                 Steinberg::Vst::CString attributeId,
                                                 Steinberg::Vst::String128 attributeValue) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                       Steinberg::int32 programIndex) override;
    Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                      Steinberg::int32 programIndex,
                                                      Steinberg::int16 midiPitch,
                                                      Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
    Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type,
                                               Steinberg::Vst::BusDirection dir, Steinberg::int32 busIndex,
                                               Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId,
                                                     Steinberg::int32 programIndex,
                                                     Steinberg::IBStream* data) override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    struct Inner
    {
        Steinberg::FUnknown* unknown = nullptr; // holds the one reference
        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
        Steinberg::Vst::IConnectionPoint* connection = nullptr;
        Steinberg::Vst::IProcessContextRequirements* contextRequirements = nullptr;
    };

    LoudnessVst3Component(const Inner& inner, juce::AudioProcessor& processor,
                          LoudnessAutomationPoints& points);
    ~LoudnessVst3Component();
    LoudnessVst3Component(const LoudnessVst3Component&) = delete;
    LoudnessVst3Component& operator=(const LoudnessVst3Component&) = delete;

    void writePoints(Steinberg::Vst::IParameterChanges& changes, Steinberg::int32 numSamples) const;

    Inner inner;
    juce::AudioProcessor& audioProcessor;
    LoudnessAutomationPoints& points;
    std::atomic<Steinberg::uint32> refCount{1};
};
} // namespace ryx
