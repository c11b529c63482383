/*
 * Copies parameter values between the live store, three optional records and a ValueTree. A null
 * pointer marks an empty slot, which is different from a record full of zeros. The store, recall
 * and tree methods all filter through isRecorded, so they agree on which entries count; a change
 * there changes what is compared and what is saved. New records are filled completely before they
 * are moved into their slot.
 */
#include <ryx_loudness/processor/LoudnessABSlots.h>

namespace ryx
{
namespace
{
bool isSlotNumber(int slot) noexcept
{
    return slot >= 0 && slot < LoudnessABSlots::kNumSlots;
}

// The prefix keeps the three kinds apart in one property list: "f_" and an id "x" give "f_x",
// while an int with the same id gives "i_x".
juce::Identifier key(const char* prefix, const char* id)
{
    return juce::Identifier(juce::String(prefix) + id);
}
} // namespace

bool LoudnessABSlots::isRecorded(PluginParamKind kind, int index) const noexcept
{
    switch (kind)
    {
        case PLUGIN_PARAM_KIND_FLOAT:
            // A null parameter means the index is not published. Floats have a second condition,
            // as transient ones are not part of a setting.
            return published.getFloatParameter(index) != nullptr &&
                   !PluginParams::isTransientParamFloat(index);
        case PLUGIN_PARAM_KIND_INT:
            return published.getIntParameter(index) != nullptr;
        case PLUGIN_PARAM_KIND_BOOL:
            return published.getBoolParameter(index) != nullptr;
    }
    // Reached only by a kind value outside the three cases.
    return false;
}

void LoudnessABSlots::store(int slot, const PluginParams& params)
{
    if (!isSlotNumber(slot))
        return;
    auto record = std::make_unique<ABSlotState>();
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (isRecorded(PLUGIN_PARAM_KIND_FLOAT, i))
            record->floats[i] = params.getFloat(i);
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (isRecorded(PLUGIN_PARAM_KIND_INT, i))
            record->ints[i] = params.getInt(i);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (isRecorded(PLUGIN_PARAM_KIND_BOOL, i))
            record->bools[i] = params.getBool(i) ? 1 : 0;
    slots[static_cast<std::size_t>(slot)] = std::move(record);
}

bool LoudnessABSlots::recall(int slot, PluginParams& params) const
{
    // Null covers both an empty slot and a number out of range, so either one leaves the store
    // untouched.
    const auto* record = get(slot);
    if (record == nullptr)
        return false;
    const ABSlotState values = *record; // the store's listeners may store slots meanwhile
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (isRecorded(PLUGIN_PARAM_KIND_FLOAT, i))
            params.setFloat(i, values.floats[i]);
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (isRecorded(PLUGIN_PARAM_KIND_INT, i))
            params.setInt(i, values.ints[i]);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (isRecorded(PLUGIN_PARAM_KIND_BOOL, i))
            params.setBool(i, values.bools[i] != 0);
    return true;
}

void LoudnessABSlots::copy(int to, int from)
{
    if (!isSlotNumber(to) || !isSlotNumber(from) || to == from)
        return;
    // The record itself is duplicated, so storing into one slot later does not change the other.
    const auto* source = get(from);
    slots[static_cast<std::size_t>(to)] =
        source != nullptr ? std::make_unique<ABSlotState>(*source) : nullptr;
}

void LoudnessABSlots::clear()
{
    for (auto& slot : slots)
        slot.reset();
}

const ABSlotState* LoudnessABSlots::get(int slot) const noexcept
{
    // The slot keeps ownership: the pointer is valid only until that slot is stored, copied over,
    // cleared or reloaded.
    return isSlotNumber(slot) ? slots[static_cast<std::size_t>(slot)].get() : nullptr;
}

void LoudnessABSlots::setActive(int slot) noexcept
{
    active.store(isSlotNumber(slot) ? slot : SLOT_A);
}

juce::ValueTree LoudnessABSlots::toValueTree() const
{
    juce::ValueTree tree(treeType);
    tree.setProperty("activeSlot", getActive(), nullptr);
    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        juce::ValueTree child("ABSlot");
        const auto* record = get(slot);
        child.setProperty("slot", slot, nullptr);
        // Lets a reload tell an empty slot from a record whose values are all 0.
        child.setProperty("hasState", record != nullptr, nullptr);
        if (record != nullptr)
        {
            // Properties hold doubles, and widening a float to double is exact.
            for (int i = 0; i < kPluginParamFloatCount; ++i)
                if (isRecorded(PLUGIN_PARAM_KIND_FLOAT, i))
                    child.setProperty(key("f_", PluginParams::getFloatParamId(i)),
                                      static_cast<double>(record->floats[i]), nullptr);
            for (int i = 0; i < kPluginParamIntCount; ++i)
                if (isRecorded(PLUGIN_PARAM_KIND_INT, i))
                    child.setProperty(key("i_", PluginParams::getIntParamId(i)), record->ints[i], nullptr);
            for (int i = 0; i < kPluginParamBoolCount; ++i)
                if (isRecorded(PLUGIN_PARAM_KIND_BOOL, i))
                    child.setProperty(key("b_", PluginParams::getBoolParamId(i)), record->bools[i] != 0,
                                      nullptr);
        }
        tree.appendChild(child, nullptr);
    }
    return tree;
}

void LoudnessABSlots::fromValueTree(const juce::ValueTree& tree)
{
    // An invalid tree keeps the present slots and active number, whereas a valid one replaces them
    // all.
    if (!tree.isValid())
        return;
    // Slots the tree does not mention end up empty: a tree with a record for slot 1 alone leaves 0
    // and 2 without one.
    clear();
    setActive(static_cast<int>(tree.getProperty("activeSlot", 0)));
    for (const auto& child : tree)
    {
        // The default of -1 is no slot number, so a child without this property is skipped.
        const int slot = static_cast<int>(child.getProperty("slot", -1));
        if (!isSlotNumber(slot) || !static_cast<bool>(child.getProperty("hasState", false)))
            continue;
        auto record = std::make_unique<ABSlotState>();
        // A property missing from the tree becomes 0 or false in the record, not the parameter's
        // default, and a later recall writes that value to the store.
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            if (isRecorded(PLUGIN_PARAM_KIND_FLOAT, i))
                record->floats[i] = static_cast<float>(
                    static_cast<double>(child.getProperty(key("f_", PluginParams::getFloatParamId(i)), 0.0)));
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (isRecorded(PLUGIN_PARAM_KIND_INT, i))
                record->ints[i] =
                    static_cast<int>(child.getProperty(key("i_", PluginParams::getIntParamId(i)), 0));
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (isRecorded(PLUGIN_PARAM_KIND_BOOL, i))
                record->bools[i] =
                    static_cast<bool>(child.getProperty(key("b_", PluginParams::getBoolParamId(i)), false))
                        ? 1
                        : 0;
        slots[static_cast<std::size_t>(slot)] = std::move(record);
    }
}
} // namespace ryx
