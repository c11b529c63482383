#ifndef RYX_AAX_INTERFACE_H
#define RYX_AAX_INTERFACE_H

/*
    The C interface of the Ryx loudness family's AAX bundles, interface version 1.

    A bundle is one shared object, <Name>.aaxplugin/Contents/x86_64-linux/<Name>.so, that exports
    exactly the seven functions at the end of this header. It is our own interface, for our own
    harness and tests: plain structs, function pointers and integer result codes.

    A host uses it in this order:
        ACFStartup()                       starts the bundle's runtime and its message thread
        ACFRegisterPlugin(&descriptor)     describes the plug-in (names, codes, buses, parameters)
        ACFRegisterComponent(0, &info)     names the effect component and its class identifier
        ACFGetClassFactory(&info.classId, RYX_AAX_INTERFACE_VERSION, &factory)
        factory.createInstance(&callbacks, &instance) ... factory.destroyInstance(instance)
        ACFCanUnloadNow()                  1 once no processor lives
        ACFShutdown()                      stops the message thread and releases the runtime

    Strings are UTF-8 and NUL-terminated. Every function returns RYX_AAX_OK or a negative
    result code; on an error no output argument is changed unless its description says so.
    Parameters are addressed by their id, or in callbacks by their index in the descriptor's
    parameter array; values crossing the interface are normalised to 0..1 unless stated.

    Threads: the entry points and the factory's createInstance, destroyInstance, prepare,
    chunk and parameter functions may be called from any one host thread at a time per
    instance; process runs on the host's audio thread and must not overlap prepare or
    destroyInstance of the same instance. Processors are built and deleted on the bundle's
    message thread; the calling thread waits for it.
*/

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

/** Version of the structs and functions below; a host passes it back where asked. */
#define RYX_AAX_INTERFACE_VERSION 1u

/** Packs a plug-in-library revision as ACFGetSDKVersion reports it: major in bits 16..23,
    minor in bits 8..15, patch in bits 0..7 (revision 2.8.1 is 0x00020801). */
#define RYX_AAX_REVISION(major, minor, patch)                                                                \
    ((((uint32_t)(major)&0xffu) << 16) | (((uint32_t)(minor)&0xffu) << 8) | ((uint32_t)(patch)&0xffu))

/** A four-character code as a number, first character in the highest byte ('RYXX' = 0x52595858). */
#define RYX_AAX_FOUR_CHAR(a, b, c, d)                                                                        \
    (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) |       \
     (uint32_t)(uint8_t)(d))

/* Result codes. */
#define RYX_AAX_OK 0
#define RYX_AAX_ERROR_NOT_STARTED -1       /* ACFStartup has not run, or ACFShutdown has */
#define RYX_AAX_ERROR_INVALID_ARGUMENT -2  /* a null pointer, a value out of range */
#define RYX_AAX_ERROR_MISSING_CALLBACK -3  /* a host callback table with a null entry */
#define RYX_AAX_ERROR_VERSION_MISMATCH -4  /* another interface version than this header's */
#define RYX_AAX_ERROR_UNKNOWN_CLASS -5     /* no component of that index or class identifier */
#define RYX_AAX_ERROR_UNKNOWN_PARAMETER -6 /* no parameter (or meter) of that id */
#define RYX_AAX_ERROR_NOT_PREPARED -7      /* process before a successful prepare */
#define RYX_AAX_ERROR_BLOCK_TOO_LONG -8    /* more samples than the prepared maximum block */
#define RYX_AAX_ERROR_BUFFER_TOO_SMALL -9  /* the chunk buffer is null or too small */
#define RYX_AAX_ERROR_STATE_REFUSED -10    /* a chunk that is not a state of this plug-in */
#define RYX_AAX_ERROR_INSTANCES_ALIVE -11  /* ACFShutdown while instances still live */
#define RYX_AAX_ERROR_FAILED -12           /* anything else went wrong inside the bundle */

/* Parameter kinds. */
#define RYX_AAX_PARAMETER_FLOAT 0
#define RYX_AAX_PARAMETER_INT 1
#define RYX_AAX_PARAMETER_BOOL 2

/* Parameter and meter categories. */
#define RYX_AAX_CATEGORY_GENERIC 0
#define RYX_AAX_CATEGORY_INPUT_GAIN 1
#define RYX_AAX_CATEGORY_OUTPUT_GAIN 2
#define RYX_AAX_CATEGORY_GAIN_REDUCTION_METER 3

/* Bus directions. */
#define RYX_AAX_BUS_INPUT 0
#define RYX_AAX_BUS_OUTPUT 1

#define RYX_AAX_TEXT_SIZE 64

    typedef struct RyxAaxBusInfo
    {
        char name[RYX_AAX_TEXT_SIZE]; /* "Input", "Output", "Sidechain" */
        int32_t direction;            /* RYX_AAX_BUS_INPUT or RYX_AAX_BUS_OUTPUT */
        int32_t channels;             /* channels when connected */
        int32_t optional;             /* 1: the host may leave it off (the sidechain) */
    } RyxAaxBusInfo;

    /** One host parameter. Plain values map to normalised ones as the range of the parameter
        does: normalised = ((plain - minimum) / (maximum - minimum)) ^ skew, where with
        symmetricSkew the skew applies to each half about the middle of the range (the upper half
        mirrored); the result snaps to multiples of interval above minimum when interval > 0. */
    typedef struct RyxAaxParameterInfo
    {
        char id[RYX_AAX_TEXT_SIZE];   /* stable identifier, also the key in saved chunks */
        char name[RYX_AAX_TEXT_SIZE]; /* display name, at most 31 characters */
        int32_t kind;                 /* RYX_AAX_PARAMETER_FLOAT, _INT or _BOOL */
        float minimum;                /* plain range; a bool is 0 to 1 */
        float maximum;
        float interval; /* plain step, 0 for continuous */
        float skew;     /* 1 for linear */
        int32_t symmetricSkew;
        float defaultValue; /* plain */
        float defaultNormalised;
        int32_t automatable;
        int32_t meta;     /* changes other parameters when it changes */
        int32_t category; /* RYX_AAX_CATEGORY_* */
    } RyxAaxParameterInfo;

    /** A value the plug-in reports and the host only reads (plain units). */
    typedef struct RyxAaxMeterInfo
    {
        char id[RYX_AAX_TEXT_SIZE];
        char name[RYX_AAX_TEXT_SIZE]; /* at most 31 characters */
        float minimum;
        float maximum;
        int32_t category; /* RYX_AAX_CATEGORY_* */
    } RyxAaxMeterInfo;

    /** Identifies the class a factory makes. */
    typedef struct RyxAaxClassId
    {
        uint32_t manufacturerCode; /* 'RYXX' */
        uint32_t productCode;      /* 'ryxG', 'ryxN' or 'ryxL' */
        uint32_t pluginCode;       /* the configuration; the bundles have one, equal to productCode */
    } RyxAaxClassId;

    typedef struct RyxAaxPluginDescriptor
    {
        uint32_t interfaceVersion;                /* RYX_AAX_INTERFACE_VERSION */
        char pluginName[RYX_AAX_TEXT_SIZE];       /* "Ryx Tarrock" */
        char manufacturerName[RYX_AAX_TEXT_SIZE]; /* "Ryx Software" */
        char processorName[RYX_AAX_TEXT_SIZE];    /* "RyxTarrock": the type of the saved state */
        char effectId[RYX_AAX_TEXT_SIZE];         /* reverse-domain identifier */
        uint32_t manufacturerCode;
        uint32_t productCode;
        int32_t category; /* 1: EQ */
        uint32_t version; /* 0x050506 for 5.5.6 */
        int32_t numBuses;
        const RyxAaxBusInfo* buses; /* inputs first, in the plug-in's order */
        int32_t numParameters;
        const RyxAaxParameterInfo* parameters; /* in publication order */
        int32_t numMeters;
        const RyxAaxMeterInfo* meters;
    } RyxAaxPluginDescriptor;

    typedef struct RyxAaxComponentInfo
    {
        RyxAaxClassId classId;
        char effectId[RYX_AAX_TEXT_SIZE];
    } RyxAaxComponentInfo;

    typedef struct RyxAaxTransport
    {
        int32_t playing;
        int64_t samplePosition; /* of the block's first sample; negative when unknown */
        double bpm;             /* 0 when unknown */
    } RyxAaxTransport;

    /** What an instance calls back into its host. Every entry is required. Called on the thread
        noted with each; `context` is handed back unchanged. */
    typedef struct RyxAaxHostCallbacks
    {
        uint32_t interfaceVersion; /* RYX_AAX_INTERFACE_VERSION */
        void* context;
        /** The latency changed (during prepare or a chunk restore, on that caller's thread). */
        void (*latencyChanged)(void* context, int32_t latencySamples);
        /** A change gesture on a parameter begins / ends (usually the bundle's message thread). */
        void (*parameterGestureBegin)(void* context, int32_t parameterIndex);
        void (*parameterGestureEnd)(void* context, int32_t parameterIndex);
        /** The plug-in changed a parameter (any thread). Not called for the host's own changes. */
        void (*parameterValueChanged)(void* context, int32_t parameterIndex, float normalised);
        /** Fills the transport of the block being processed; returns 0 when there is none.
            Audio thread, inside process. */
        int32_t (*getTransport)(void* context, RyxAaxTransport* transport);
    } RyxAaxHostCallbacks;

    typedef struct RyxAaxInstance RyxAaxInstance;

    typedef struct RyxAaxClassFactory
    {
        uint32_t interfaceVersion;
        /** Makes an instance that calls back through a copy of `callbacks`. A table of another
            version or with a null entry is refused with RYX_AAX_ERROR_MISSING_CALLBACK or
            RYX_AAX_ERROR_VERSION_MISMATCH. */
        int32_t (*createInstance)(const RyxAaxHostCallbacks* callbacks, RyxAaxInstance** instance);
        int32_t (*destroyInstance)(RyxAaxInstance* instance);
        /** Stereo main input and output, and a sidechain input of `sidechainChannels` (0: off,
            1: mono). May be called again with other settings while not processing. */
        int32_t (*prepare)(RyxAaxInstance* instance, double sampleRate, int32_t maximumBlockSize,
                           int32_t sidechainChannels);
        /** Processes `numSamples` (at most the prepared maximum) in place: channels[0] and [1] are
            the main input and become the output, channels[2] is the sidechain when prepared with
            one. With `bypass` the output is the input delayed by the latency. */
        int32_t (*process)(RyxAaxInstance* instance, float* const* channels, int32_t numSamples,
                           int32_t bypass);
        int32_t (*getLatency)(RyxAaxInstance* instance, int32_t* latencySamples);
        /** Writes the saved state into `data`; `*size` receives its length, also when `data` is
            null or `capacity` too small (then RYX_AAX_ERROR_BUFFER_TOO_SMALL). */
        int32_t (*getChunk)(RyxAaxInstance* instance, void* data, int32_t capacity, int32_t* size);
        /** Restores a saved state; one that is not this plug-in's changes nothing. */
        int32_t (*setChunk)(RyxAaxInstance* instance, const void* data, int32_t size);
        int32_t (*getParameter)(RyxAaxInstance* instance, const char* id, float* normalised);
        int32_t (*setParameter)(RyxAaxInstance* instance, const char* id, float normalised);
        /** The meter's current plain value. */
        int32_t (*getMeter)(RyxAaxInstance* instance, const char* id, float* value);
    } RyxAaxClassFactory;

    /* The seven exports of a bundle. */
    typedef int32_t (*RyxAaxStartupFunction)(void);
    typedef int32_t (*RyxAaxShutdownFunction)(void);
    typedef int32_t (*RyxAaxRegisterPluginFunction)(const RyxAaxPluginDescriptor** descriptor);
    typedef int32_t (*RyxAaxRegisterComponentFunction)(uint32_t index, RyxAaxComponentInfo* component);
    typedef int32_t (*RyxAaxGetClassFactoryFunction)(const RyxAaxClassId* classId, uint32_t interfaceVersion,
                                                     RyxAaxClassFactory* factory);
    typedef int32_t (*RyxAaxCanUnloadNowFunction)(void);
    typedef int32_t (*RyxAaxGetSDKVersionFunction)(uint32_t* revision);

#if defined(RYX_AAX_BUILDING_BUNDLE)
#define RYX_AAX_EXPORT __attribute__((visibility("default")))
#else
#define RYX_AAX_EXPORT
#endif

    /** Starts the runtime and the message thread. Counted: each call needs one ACFShutdown. */
    RYX_AAX_EXPORT int32_t ACFStartup(void);
    /** Undoes one ACFStartup; the last one stops the message thread. Refused while instances live. */
    RYX_AAX_EXPORT int32_t ACFShutdown(void);
    /** Builds one processor to describe the plug-in, then deletes it. The descriptor stays valid
        until the last ACFShutdown. */
    RYX_AAX_EXPORT int32_t ACFRegisterPlugin(const RyxAaxPluginDescriptor** descriptor);
    /** Component `index` (a bundle has one, index 0). */
    RYX_AAX_EXPORT int32_t ACFRegisterComponent(uint32_t index, RyxAaxComponentInfo* component);
    RYX_AAX_EXPORT int32_t ACFGetClassFactory(const RyxAaxClassId* classId, uint32_t interfaceVersion,
                                              RyxAaxClassFactory* factory);
    /** 1 when no processor of the bundle lives (the bundle may be unloaded after ACFShutdown), else 0. */
    RYX_AAX_EXPORT int32_t ACFCanUnloadNow(void);
    /** The revision of the plug-in library the bundle stands in for, packed by RYX_AAX_REVISION. */
    RYX_AAX_EXPORT int32_t ACFGetSDKVersion(uint32_t* revision);

#ifdef __cplusplus
}
#endif

#endif
