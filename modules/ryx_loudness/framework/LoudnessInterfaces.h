#pragma once

// The service bundle: non-owning pointers to the long-lived objects of one plug-in instance.
// A pointer is null while its object does not exist.

namespace ryx
{
class Loudness;
class LoudnessLookAndFeelManager;
class LoudnessAudioProcessor;
class LoudnessAudioFile;
class LoudnessAudioProcessorEditor;
class LoudnessGuiStandard;
class LoudnessGuiComponents;
class LoudnessGuiRanges;

/** The pointers every bundle has. */
struct LoudnessInterfacesCore
{
    Loudness* loudness = nullptr;
    LoudnessLookAndFeelManager* lookAndFeelManager = nullptr;
};

template <bool Enabled> struct LoudnessInterfacesProcessorPart
{
};

template <> struct LoudnessInterfacesProcessorPart<true>
{
    LoudnessAudioProcessor* processor = nullptr;
};

template <bool Enabled> struct LoudnessInterfacesEditorPart
{
};

template <> struct LoudnessInterfacesEditorPart<true>
{
    LoudnessAudioFile* audioFile = nullptr;
    LoudnessAudioProcessorEditor* editor = nullptr;
    LoudnessGuiStandard* guiStandard = nullptr;
    LoudnessGuiComponents* guiComponents = nullptr;
    LoudnessGuiRanges* guiRanges = nullptr;
};

/** A bundle of service pointers, selected by four flags: `loudness` and `lookAndFeelManager`
    always; `processor` with WithProcessor; `audioFile`, `editor`, `guiStandard`,
    `guiComponents` and `guiRanges` with WithPlayer and WithEditor (always set together);
    Reserved adds nothing. The full bundle, in order: loudness, lookAndFeelManager, processor,
    audioFile, editor, guiStandard, guiComponents, guiRanges. Message thread unless the owner
    says otherwise. */
template <bool WithProcessor, bool WithPlayer, bool WithEditor, bool Reserved>
class LoudnessInterfaces : public LoudnessInterfacesCore,
                           public LoudnessInterfacesProcessorPart<WithProcessor>,
                           public LoudnessInterfacesEditorPart<WithPlayer && WithEditor>
{
    static_assert(WithPlayer == WithEditor, "the player and editor pointers come together");

public:
    static constexpr bool hasProcessor = WithProcessor;
    static constexpr bool hasEditorSide = WithPlayer && WithEditor;

    LoudnessInterfaces() = default;
    LoudnessInterfaces(const LoudnessInterfaces&) = default;
    LoudnessInterfaces& operator=(const LoudnessInterfaces&) = default;

    /** Called before the bundle is rewritten. */
    virtual void interfacesAboutToChange() {}
    /** Called after the bundle was rewritten. */
    virtual void interfacesChanged() {}
    virtual ~LoudnessInterfaces() = default;

    /** Copies every pointer this bundle and `other` both have; the others stay as they are.
        Calls neither hook. */
    template <bool P, bool Q, bool R, bool S>
    void assignInterfaces(const LoudnessInterfaces<P, Q, R, S>& other) noexcept
    {
        this->loudness = other.loudness;
        this->lookAndFeelManager = other.lookAndFeelManager;
        if constexpr (WithProcessor && P)
            this->processor = other.processor;
        if constexpr (hasEditorSide && LoudnessInterfaces<P, Q, R, S>::hasEditorSide)
        {
            this->audioFile = other.audioFile;
            this->editor = other.editor;
            this->guiStandard = other.guiStandard;
            this->guiComponents = other.guiComponents;
            this->guiRanges = other.guiRanges;
        }
    }
};

/** All eight pointers: the observers' and the managers' bundle. */
using LoudnessInterfacesAll = LoudnessInterfaces<true, true, true, false>;
/** Engine, look-and-feel manager and processor. */
using LoudnessInterfacesProcessor = LoudnessInterfaces<true, false, false, false>;
/** Engine and look-and-feel manager only. */
using LoudnessInterfacesEngine = LoudnessInterfaces<false, false, false, false>;
} // namespace ryx
