/*
 * Stands between a VST3 host and JUCE's component, forwarding most calls through interface
 * pointers fetched once at creation. It steps in for processing, state restore, interface queries
 * and reference counting. During process the shared point list is emptied, the inner component
 * runs, and the points found in the list afterwards go to the host. For a restore, the host's
 * stream is read into memory, the number of bytes the inner component may see is decided, and
 * those bytes are offered through a stream on the stack. One counted reference keeps the inner
 * object alive for all the borrowed pointers.
 */
#include <ryx_loudness/processor/vst3/LoudnessVst3Component.h>

#include <ryx_loudness/processor/LoudnessAutomationPoints.h>

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <cstring>

namespace ryx
{
namespace vst3_component
{
using namespace Steinberg;

/** The interface of `unknown` under `iid`, without keeping the reference the query took (the
    caller holds one on the object). */
template <typename Interface> Interface* borrow(FUnknown& unknown, const TUID iid)
{
    void* obj = nullptr;
    // Both the result code and the pointer are tested, so a query that reports success without an
    // object also counts as a missing interface.
    if (unknown.queryInterface(iid, &obj) != kResultOk || obj == nullptr)
        return nullptr;
    auto* result = static_cast<Interface*>(obj);
    // The count drops back to what it was, so the pointer lasts only as long as someone else's
    // reference. For the pointers create collects, that becomes the reference the constructor
    // takes.
    result->release();
    return result;
}

/** A stream over bytes already read, handed to JUCE's component in place of the host's. */
class ByteStream final : public IBStream
{
public:
    // The bytes are not copied: the block behind `data` must stay alive and unchanged in size
    // while the stream is in use.
    ByteStream(const void* data, size_t size) noexcept
        : data(static_cast<const char*>(data))
        , size(static_cast<int64>(size))
    {
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // No reference is counted for the pointer handed out, as addRef and release have no effect
        // here.
        if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IBStream_iid))
        {
            *obj = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; } // lives on the stack of setState
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The request is limited to what is left: with size 10 and position 8, asking for 4 bytes
        // gives 2. A negative request gives 0. The end of the data shows only in the count, since
        // the result is kResultTrue even then.
        const auto count = static_cast<int32>(juce::jlimit<int64>(0, size - position, numBytes));
        if (count > 0)
            std::memcpy(buffer, data + position, static_cast<size_t>(count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultTrue;
    }
    tresult PLUGIN_API write(void*, int32, int32* numBytesWritten) override
    {
        // The stream is read-only; a writer learns this from both the zero count and the result.
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        // A mode other than current or end counts from the start. With size 100, seeking -15 from
        // the end gives 85, and -150 from the end stops at 0.
        const int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? size : 0;
        position = juce::jlimit<int64>(0, size, base + pos);
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultTrue;
    }

private:
    const char* data;
    int64 size;
    // Stays within 0 to size: seek limits it and read advances it by no more than the remaining
    // bytes. The upper limit in read depends on this, as size - position must not be negative.
    int64 position = 0;
};

/** The whole host stream from its start; false when it cannot be read (or is beyond 100 MB, as
    JUCE's component also refuses). */
bool readWhole(IBStream& stream, juce::MemoryBlock& bytes)
{
    // The host may hand over a stream positioned elsewhere. One that cannot go back to its start
    // is refused, as the layout can only be judged on the whole state.
    if (stream.seek(0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return false;
    // False means the stream replaces the block's content and does not append to it.
    juce::MemoryOutputStream out(bytes, false);
    char chunk[4096];
    for (;;)
    {
        int32 read = 0;
        const auto status = stream.read(chunk, static_cast<int32>(sizeof(chunk)), &read);
        // The count decides first: zero ends the loop, while bytes that arrive together with a
        // status other than kResultTrue are still kept before the loop stops below. A stream that
        // is empty from the start gives an empty block and true.
        if (read <= 0)
            break;
        out.write(chunk, static_cast<size_t>(read));
        // Tested after each chunk, so at most one chunk beyond the limit is held in memory.
        // Exactly 104857600 bytes still pass.
        if (out.getDataSize() > 100u * 1024u * 1024u)
            return false;
        if (status != kResultTrue)
            break;
    }
    // The output stream may enlarge the block ahead of the data. The block has to be cut to the
    // bytes really read, because acceptedStateSize looks for the identifier and the size word at
    // its very end.
    out.flush();
    bytes.setSize(out.getDataSize());
    return true;
}

/** JUCE's component appends its own data behind the processor's state: zero as a 64-bit word,
    its private tree, the tree's size as a 64-bit word and the text "JUCEPrivateData". It reads
    that part back trusting the size word (a damaged one makes it read outside the block) and a
    damaged tree (a count of billions makes it allocate or loop without end).
    How much of `bytes` may go to JUCE's component: all of it when the part is absent or holds
    one of the trees JUCE writes, the processor's state alone when the tree is another one,
    nothing (-1) when the size word does not fit the block. */
juce::int64 acceptedStateSize(const juce::MemoryBlock& bytes)
{
    static const char* const identifier = "JUCEPrivateData";
    // 15 characters, without the terminating zero.
    const auto idSize = static_cast<juce::int64>(std::strlen(identifier));
    const auto total = static_cast<juce::int64>(bytes.getSize());
    const auto* buffer = static_cast<const char*>(bytes.getData());
    // The test JUCE's component makes for the part.
    if (total < idSize + 8 || juce::String(juce::CharPointer_UTF8(buffer + total - idSize),
                                           juce::CharPointer_UTF8(buffer + total)) != identifier)
        return total;

    juce::uint64 treeSize = 0;
    // The size word sits directly before the text. It is copied out because its offset depends on
    // the state's length and need not be aligned for a 64-bit read; the stored order is
    // little-endian, hence the swap on big-endian machines.
    std::memcpy(&treeSize, buffer + total - idSize - 8, sizeof(treeSize));
    treeSize = juce::ByteOrder::swapIfBigEndian(treeSize);
    if (treeSize > static_cast<juce::uint64>(total - idSize - 16))
        return -1;
    // The 16 bytes are the zero word before the tree and the size word after it. With 531 bytes in
    // all and a tree of 100, the processor's state is 531 - 15 - 16 - 100 = 400 bytes long, and
    // the tree starts at offset 408.
    const auto stateSize = total - idSize - 16 - static_cast<juce::int64>(treeSize);
    // With an empty tree there is nothing to compare, so the block passes whole.
    if (treeSize == 0)
        return total;

    // Built once, on first use, by the same serialization that wrote the stored trees. Comparing
    // bytes against these two avoids parsing the stored tree in order to judge it.
    static const auto writtenTrees = []
    {
        std::array<juce::MemoryBlock, 2> trees;
        for (const bool bypass : {false, true})
        {
            // The tree's type has the same name as the text that ends the block.
            juce::ValueTree tree(identifier);
            tree.setProperty("Bypass", bypass, nullptr);
            juce::MemoryOutputStream out(trees[bypass ? 1 : 0], false);
            tree.writeToStream(out);
        }
        return trees;
    }();
    // The sizes are compared first, so that memcmp reads exactly the stored tree and not beyond
    // it. The 8 skips the zero word between the state and the tree.
    for (const auto& tree : writtenTrees)
        if (tree.getSize() == treeSize &&
            std::memcmp(tree.getData(), buffer + stateSize + 8, tree.getSize()) == 0)
            return total;
    // The processor's settings are kept, but whatever the unknown tree held, a bypass flag
    // included, does not reach JUCE's component.
    return stateSize;
}
} // namespace vst3_component

LoudnessVst3Component* LoudnessVst3Component::create(Steinberg::FUnknown& unknown,
                                                     juce::AudioProcessor& processor,
                                                     LoudnessAutomationPoints& points)
{
    using vst3_component::borrow;
    namespace Vst = Steinberg::Vst;
    Inner inner;
    // Only borrowed pointers are gathered here; the reference that keeps them valid is taken in
    // the constructor.
    inner.unknown = &unknown;
    inner.component = borrow<Vst::IComponent>(unknown, Vst::IComponent_iid);
    inner.processor = borrow<Vst::IAudioProcessor>(unknown, Vst::IAudioProcessor_iid);
    inner.unitInfo = borrow<Vst::IUnitInfo>(unknown, Vst::IUnitInfo_iid);
    inner.connection = borrow<Vst::IConnectionPoint>(unknown, Vst::IConnectionPoint_iid);
    inner.contextRequirements =
        borrow<Vst::IProcessContextRequirements>(unknown, Vst::IProcessContextRequirements_iid);
    // The forwarding methods use these pointers without null tests, so a component lacking one of
    // them must not be wrapped. Nothing has been kept yet, so the caller's count is as it was.
    if (inner.component == nullptr || inner.processor == nullptr || inner.unitInfo == nullptr ||
        inner.connection == nullptr || inner.contextRequirements == nullptr)
        return nullptr;
    return new LoudnessVst3Component(inner, processor, points);
}

LoudnessVst3Component::LoudnessVst3Component(const Inner& innerToUse, juce::AudioProcessor& processor,
                                             LoudnessAutomationPoints& pointsToUse)
    : inner(innerToUse)
    , audioProcessor(processor)
    , points(pointsToUse)
{
    // The one reference for all six pointers in `inner`; without it they could dangle as soon as
    // the caller releases its own.
    inner.unknown->addRef();
    points.attachWrapper();
}

LoudnessVst3Component::~LoudnessVst3Component()
{
    // One release matches the one addRef. The interface pointers get none, since borrow has
    // already given their references back.
    inner.unknown->release();
}

Steinberg::Vst::ParamID LoudnessVst3Component::getParamId(const juce::AudioProcessor& processor, int index)
{
    // JUCE's VST3 layer numbers parameters by the hash of their id, the sign bit cleared for
    // hosts that dislike negative ids, or by index when told to use the legacy numbering.
#if JUCE_FORCE_USE_LEGACY_PARAM_IDS
    juce::ignoreUnused(processor);
    return static_cast<Steinberg::Vst::ParamID>(index);
#else
    // The result has to equal the id JUCE gives the same parameter, or the host would assign the
    // points to another parameter or to none. A parameter without an id of its own is numbered by
    // the hash of its index written as text, so index 12 hashes "12".
    const auto* parameter = processor.getParameters()[index];
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(parameter);
    auto paramId = static_cast<Steinberg::Vst::ParamID>(withId != nullptr ? withId->paramID.hashCode()
                                                                          : juce::String(index).hashCode());
#if JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS
    // Clears the top bit of the 32-bit id: 0x80000005 becomes 0x00000005.
    paramId &= ~(static_cast<Steinberg::Vst::ParamID>(1) << (sizeof(Steinberg::Vst::ParamID) * 8 - 1));
#endif
    return paramId;
#endif
}

//==================================================================================================
Steinberg::tresult PLUGIN_API LoudnessVst3Component::queryInterface(const Steinberg::TUID iid, void** obj)
{
    namespace Vst = Steinberg::Vst;
    using Steinberg::FUnknownPrivate::iidEqual;
    // The five base interfaces lie at different addresses within the object, so each branch casts
    // to the exact interface before the pointer becomes a void*.
    void* self = nullptr;
    // FUnknown and IPluginBase are both answered through IComponent. FUnknown is a base of all
    // five interfaces, and a host that compares FUnknown pointers to identify an object needs the
    // same one each time.
    if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, Steinberg::IPluginBase_iid) ||
        iidEqual(iid, Vst::IComponent_iid))
        self = static_cast<Vst::IComponent*>(this);
    else if (iidEqual(iid, Vst::IAudioProcessor_iid))
        self = static_cast<Vst::IAudioProcessor*>(this);
    else if (iidEqual(iid, Vst::IUnitInfo_iid))
        self = static_cast<Vst::IUnitInfo*>(this);
    else if (iidEqual(iid, Vst::IConnectionPoint_iid))
        self = static_cast<Vst::IConnectionPoint*>(this);
    else if (iidEqual(iid, Vst::IProcessContextRequirements_iid))
        self = static_cast<Vst::IProcessContextRequirements*>(this);
    // A pointer obtained this way belongs to the inner object and is counted there, not in
    // refCount.
    if (self == nullptr)
        return inner.unknown->queryInterface(iid, obj); // whatever else JUCE's component offers
    // The caller owns the returned reference and must release it.
    addRef();
    *obj = self;
    return Steinberg::kResultOk;
}

Steinberg::uint32 PLUGIN_API LoudnessVst3Component::addRef()
{
    // Counts from 1, the reference create hands to its caller, and is atomic because references
    // may be taken and dropped on different threads.
    return ++refCount;
}

Steinberg::uint32 PLUGIN_API LoudnessVst3Component::release()
{
    // The decremented value is kept in a local: it shows exactly one caller the zero, and it can
    // still be returned once the object, refCount included, is gone.
    const auto remaining = --refCount;
    if (remaining == 0)
        delete this;
    return remaining;
}

//==================================================================================================
Steinberg::tresult PLUGIN_API LoudnessVst3Component::process(Steinberg::Vst::ProcessData& data)
{
    // Points left from before this call would otherwise be reported with offsets that do not
    // belong to this block.
    points.clear();
    const auto result = inner.processor->process(data);
    // A host may pass no output changes; the block's points are then dropped. The result of the
    // inner call is not consulted before the points are written.
    if (data.outputParameterChanges != nullptr)
        writePoints(*data.outputParameterChanges, data.numSamples);
    points.clear();
    return result;
}

void LoudnessVst3Component::writePoints(Steinberg::Vst::IParameterChanges& changes,
                                        Steinberg::int32 numSamples) const
{
    // For a block of 0 samples this gives 0 and not -1, which keeps the limits used below in
    // order.
    const Steinberg::int32 lastSample = juce::jmax(0, numSamples - 1);
    for (const auto& point : points.get())
    {
        Steinberg::int32 queueIndex = 0;
        // A null queue means the host takes no changes for this parameter; that point is skipped
        // and the rest go on.
        if (auto* queue =
                changes.addParameterData(getParamId(audioProcessor, point.parameterIndex), queueIndex))
        {
            // Both index variables only receive what the interface reports and are not used
            // further. In a block of 512 samples an offset of 600 is written at 511. The value
            // goes out unscaled, so the list must hold it in the normalized 0 to 1 form VST3
            // expects.
            Steinberg::int32 pointIndex = 0;
            queue->addPoint(juce::jlimit(0, lastSample, point.sampleOffset), point.value, pointIndex);
        }
    }
}

//==================================================================================================
// Everything else goes to JUCE's component as it stands.
Steinberg::tresult PLUGIN_API LoudnessVst3Component::initialize(Steinberg::FUnknown* context)
{
    return inner.component->initialize(context);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::terminate()
{
    // Ends the inner component only; the reference on it remains until the destructor runs.
    return inner.component->terminate();
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getControllerClassId(Steinberg::TUID classId)
{
    // The host is given the inner component's own controller class, so the controller side works
    // without knowing of this shell.
    return inner.component->getControllerClassId(classId);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setIoMode(Steinberg::Vst::IoMode mode)
{
    return inner.component->setIoMode(mode);
}

Steinberg::int32 PLUGIN_API LoudnessVst3Component::getBusCount(Steinberg::Vst::MediaType type,
                                                               Steinberg::Vst::BusDirection dir)
{
    return inner.component->getBusCount(type, dir);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getBusInfo(Steinberg::Vst::MediaType type,
                                                                Steinberg::Vst::BusDirection dir,
                                                                Steinberg::int32 index,
                                                                Steinberg::Vst::BusInfo& bus)
{
    return inner.component->getBusInfo(type, dir, index, bus);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                                    Steinberg::Vst::RoutingInfo& outInfo)
{
    return inner.component->getRoutingInfo(inInfo, outInfo);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::activateBus(Steinberg::Vst::MediaType type,
                                                                 Steinberg::Vst::BusDirection dir,
                                                                 Steinberg::int32 index,
                                                                 Steinberg::TBool state)
{
    return inner.component->activateBus(type, dir, index, state);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setActive(Steinberg::TBool state)
{
    // The point list needs no handling here, since process empties it before and after each block.
    return inner.component->setActive(state);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setState(Steinberg::IBStream* state)
{
    // JUCE's component gets only what it reads safely (see acceptedStateSize).
    if (state == nullptr)
        return Steinberg::kInvalidArgument;
    // Declared before the stream that points into it, so it outlives that stream.
    juce::MemoryBlock bytes;
    if (!vst3_component::readWhole(*state, bytes))
        return Steinberg::kResultFalse;
    const auto size = vst3_component::acceptedStateSize(bytes);
    // Refused before the inner component is called at all, so its present state is left untouched.
    if (size < 0)
    {
        juce::Logger::writeToLog(audioProcessor.getName() +
                                 ": host state not restored: the wrapper's part of the state is damaged");
        return Steinberg::kResultFalse;
    }
    // When only the processor's state is accepted, the stream simply ends there and the inner
    // component meets the end of the data before the wrapper's part.
    vst3_component::ByteStream stream(bytes.getData(), static_cast<size_t>(size));
    return inner.component->setState(&stream);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getState(Steinberg::IBStream* state)
{
    // The saved bytes are exactly what JUCE's component writes, which is why acceptedStateSize
    // must follow JUCE's layout.
    return inner.component->getState(state);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setBusArrangements(
    Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
    Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts)
{
    return inner.processor->setBusArrangements(inputs, numIns, outputs, numOuts);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getBusArrangement(
    Steinberg::Vst::BusDirection dir, Steinberg::int32 index, Steinberg::Vst::SpeakerArrangement& arr)
{
    return inner.processor->getBusArrangement(dir, index, arr);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::canProcessSampleSize(Steinberg::int32 symbolicSampleSize)
{
    return inner.processor->canProcessSampleSize(symbolicSampleSize);
}

Steinberg::uint32 PLUGIN_API LoudnessVst3Component::getLatencySamples()
{
    // The shell adds no delay of its own, so the inner value is the whole latency.
    return inner.processor->getLatencySamples();
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setupProcessing(Steinberg::Vst::ProcessSetup& setup)
{
    // The maximum block size is not noted here: writePoints limits offsets by the sample count of
    // each single block.
    return inner.processor->setupProcessing(setup);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setProcessing(Steinberg::TBool state)
{
    return inner.processor->setProcessing(state);
}

Steinberg::uint32 PLUGIN_API LoudnessVst3Component::getTailSamples()
{
    return inner.processor->getTailSamples();
}

Steinberg::int32 PLUGIN_API LoudnessVst3Component::getUnitCount()
{
    return inner.unitInfo->getUnitCount();
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getUnitInfo(Steinberg::int32 unitIndex,
                                                                 Steinberg::Vst::UnitInfo& info)
{
    return inner.unitInfo->getUnitInfo(unitIndex, info);
}

Steinberg::int32 PLUGIN_API LoudnessVst3Component::getProgramListCount()
{
    return inner.unitInfo->getProgramListCount();
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getProgramListInfo(Steinberg::int32 listIndex,
                                                                        Steinberg::Vst::ProgramListInfo& info)
{
    return inner.unitInfo->getProgramListInfo(listIndex, info);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getProgramName(Steinberg::Vst::ProgramListID listId,
                                                                    Steinberg::int32 programIndex,
                                                                    Steinberg::Vst::String128 name)
{
    return inner.unitInfo->getProgramName(listId, programIndex, name);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getProgramInfo(Steinberg::Vst::ProgramListID listId,
                                                                    Steinberg::int32 programIndex,
                                                                    Steinberg::Vst::CString attributeId,
                                                                    Steinberg::Vst::String128 attributeValue)
{
    return inner.unitInfo->getProgramInfo(listId, programIndex, attributeId, attributeValue);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::hasProgramPitchNames(
    Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex)
{
    return inner.unitInfo->hasProgramPitchNames(listId, programIndex);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                                         Steinberg::int32 programIndex,
                                                                         Steinberg::int16 midiPitch,
                                                                         Steinberg::Vst::String128 name)
{
    return inner.unitInfo->getProgramPitchName(listId, programIndex, midiPitch, name);
}

Steinberg::Vst::UnitID PLUGIN_API LoudnessVst3Component::getSelectedUnit()
{
    return inner.unitInfo->getSelectedUnit();
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::selectUnit(Steinberg::Vst::UnitID unitId)
{
    return inner.unitInfo->selectUnit(unitId);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::getUnitByBus(Steinberg::Vst::MediaType type,
                                                                  Steinberg::Vst::BusDirection dir,
                                                                  Steinberg::int32 busIndex,
                                                                  Steinberg::int32 channel,
                                                                  Steinberg::Vst::UnitID& unitId)
{
    return inner.unitInfo->getUnitByBus(type, dir, busIndex, channel, unitId);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::setUnitProgramData(Steinberg::int32 listOrUnitId,
                                                                        Steinberg::int32 programIndex,
                                                                        Steinberg::IBStream* data)
{
    return inner.unitInfo->setUnitProgramData(listOrUnitId, programIndex, data);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::connect(Steinberg::Vst::IConnectionPoint* other)
{
    // The inner component gets the peer itself and not a shell around it, so what it sends there
    // does not pass through this object.
    return inner.connection->connect(other);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::disconnect(Steinberg::Vst::IConnectionPoint* other)
{
    // Must name the same peer as connect did, which holds because both calls hand the host's
    // pointer on unchanged.
    return inner.connection->disconnect(other);
}

Steinberg::tresult PLUGIN_API LoudnessVst3Component::notify(Steinberg::Vst::IMessage* message)
{
    return inner.connection->notify(message);
}

Steinberg::uint32 PLUGIN_API LoudnessVst3Component::getProcessContextRequirements()
{
    // The inner component's needs are the only ones: from the process data the shell itself reads
    // just the sample count and the output changes.
    return inner.contextRequirements->getProcessContextRequirements();
}
} // namespace ryx
