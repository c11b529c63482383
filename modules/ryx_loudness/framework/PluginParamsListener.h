#pragma once

// Observer of the parameter store.

namespace ryx
{
/** Hears every change of a parameter store (PluginParams).

    Callbacks run synchronously on the thread that changed the value (message thread, the
    host's automation thread, or the audio thread for the gain-reduction meter value), after
    the new value is stored, while the store holds its listener lock shared. A callback may
    call the store's setters (the nested notification runs at once on the same thread) but must
    not add or remove listeners of the same store. Every operation defaults to doing nothing.

    `transient` is whatever the caller of the setter passed: it marks changes that are not
    user edits (defaults written at start-up, output values such as the gain reduction).
    Destroying a listener does not unregister it: call PluginParams::removeListener first. */
class PluginParamsListener
{
public:
    virtual ~PluginParamsListener() = default;

    /** Float slot `index` changed from oldValue to newValue. */
    virtual void floatParameterChanged(int index, float oldValue, float newValue, bool transient)
    {
        (void)index, (void)oldValue, (void)newValue, (void)transient;
    }

    /** Int slot `index` changed from oldValue to newValue. */
    virtual void intParameterChanged(int index, int oldValue, int newValue, bool transient)
    {
        (void)index, (void)oldValue, (void)newValue, (void)transient;
    }

    /** Bool slot `index` changed from oldValue to newValue. */
    virtual void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient)
    {
        (void)index, (void)oldValue, (void)newValue, (void)transient;
    }

    /** Many values may have changed at once (after a preset was applied). */
    virtual void allParametersChanged() {}
};
} // namespace ryx
