/*
 * Builds a repeatable series of broken variants of one saved state. makeDamagedStates() parses the
 * good block into XML once, then walks a fixed pattern of kinds and has damage() make each block,
 * either from the raw bytes or from a copy of the XML. One random generator runs through all
 * helpers, so adding, dropping or reordering a draw changes the blocks that follow for the same
 * seed. The good block must be readable binary XML, since the parsed tree is used for every block.
 */
#include <support/StateDamage.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <iterator>

namespace ryx::test
{
namespace state_damage
{
// Kept as text, because an integer attribute could not carry entries such as "99999999999" (beyond
// 32 bits), "0x400" or blanks.
const char* const absurdSizes[] = {"-1",    "-1024",      "0",           "1",           "1023", "575",
                                   "16385", "2147483647", "-2147483648", "99999999999", "1e9",  "abc",
                                   "",      "  ",         "0x400",       "1024.9",      "1200"};

// Besides texts that are no number, this holds values at the edge of a type: "1e39" fits a double
// but exceeds the largest float (about 3.4e38), and "2147483648" is one more than a 32-bit int
// holds.
const char* const absurdNumbers[] = {"nan",        "NaN",         "inf",   "-inf", "1e39", "-1e39",
                                     "1e300",      "-1e300",      "1e-45", "",     "x",    "--1",
                                     "2147483648", "-2147483649", "0.5.5", "1e"};

// A depth of 3 gives "[[[]]]": balanced, so only the nesting is unusual.
juce::String nestedArrays(int depth)
{
    return juce::String::repeatedString("[", depth) + juce::String::repeatedString("]", depth);
}

// Well-formed JSON in which the types run from -5 (i = 0) to 34 (i = 39) and then start again, and
// every third channel is solo.
juce::String manyChannels(int count)
{
    juce::StringArray channels;
    for (int i = 0; i < count; ++i)
        channels.add("{\"type\": " + juce::String(i % 40 - 5) + ", \"enabled\": true, \"solo\": " +
                     (i % 3 == 0 ? "true" : "false") + ", \"mute\": false}");
    return "{\"channels\": [" + channels.joinIntoString(", ") + "]}";
}

// Draws 0 to 12, each equally likely; 12 has no case of its own and takes the default. Apart from
// the empty text and the lone brace the results are valid JSON with a wrong shape, count or value.
juce::String absurdOverride(juce::Random& random)
{
    switch (random.nextInt(13))
    {
        case 0:
            return {};
        case 1:
            return "{";
        case 2:
            return "null";
        case 3:
            return "[]";
        case 4:
            return "{\"channels\": 5}";
        case 5:
            return "{\"channels\": [1, \"two\", null, []]}";
        case 6:
            return "{\"channels\": [{\"type\": -7, \"enabled\": true}]}";
        case 7:
            return "{\"channels\": [{\"type\": 1e30, \"enabled\": \"x\", \"solo\": [], \"mute\": {}}]}";
        case 8:
            return manyChannels(1000);
        case 9:
            return manyChannels(65);
        case 10:
            return nestedArrays(64);
        case 11:
            return "{\"channels\": [{\"type\": 2147483647}, {\"type\": -2147483648}]}";
        default:
            return "{\"channels\": []}";
    }
}

/** A Snapshots child with an absurd channel count and one readable row. */
std::unique_ptr<juce::XmlElement> absurdSnapshots(juce::Random& random)
{
    const int counts[] = {-1, 0, 65, 1000, 1000000000, 2147483647};
    auto snapshots = std::make_unique<juce::XmlElement>("Snapshots");
    snapshots->setAttribute("channelCount", counts[random.nextInt(static_cast<int>(std::size(counts)))]);
    auto* row = snapshots->createNewChildElement("Source");
    // The bins below are 16 zero bytes, the room of four 4-byte values. A count of 4 therefore
    // fits the data, while 2000000000 claims far more than is there.
    row->setAttribute("binCount", random.nextBool() ? 4 : 2000000000);
    juce::MemoryBlock bins(16, true);
    row->setAttribute("base64:channel_0_spectrum", bins.toBase64Encoding());
    row->setAttribute("base64:channel_0_buckets", bins.toBase64Encoding());
    return snapshots;
}

// copyXmlToBinary() puts JUCE's header before the text, so these blocks are well-formed and only
// their content is odd.
juce::MemoryBlock toBlock(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// The first three kinds work on the bytes of `good`, the others on their own copy of `xml`, so no
// block carries over damage from an earlier one.
DamagedState damage(const juce::MemoryBlock& good, const juce::XmlElement& xml, StateDamage kind,
                    juce::Random& random)
{
    DamagedState result{kind, {}, {}};
    const auto size = static_cast<int>(good.getSize());
    switch (kind)
    {
        case StateDamage::truncated:
        {
            // Gives 0 to size - 1, so the result is shorter than the original: 100 bytes are cut
            // to between 0 and 99. jmax keeps the bound positive for an empty block.
            const int length = random.nextInt(juce::jmax(1, size));
            result.block = juce::MemoryBlock(good.getData(), static_cast<size_t>(length));
            result.description = "truncated to " + juce::String(length) + " bytes";
            break;
        }
        case StateDamage::bitFlips:
        {
            result.block = good;
            // The same bit may be drawn twice and so return to its old value; the description
            // counts flips, not bits that differ. The draws below need a block that is not empty.
            const int flips = 1 + random.nextInt(64);
            auto* bytes = static_cast<juce::uint8*>(result.block.getData());
            for (int i = 0; i < flips; ++i)
                bytes[random.nextInt(size)] ^= static_cast<juce::uint8>(1 << random.nextInt(8));
            result.description = juce::String(flips) + " bits flipped";
            break;
        }
        case StateDamage::randomBytes:
        {
            // From nothing up to twice the original size, both ends included.
            const int length = random.nextInt(2 * size + 1);
            result.block.setSize(static_cast<size_t>(length));
            auto* bytes = static_cast<juce::uint8*>(result.block.getData());
            for (int i = 0; i < length; ++i)
                bytes[i] = static_cast<juce::uint8>(random.nextInt(256));
            // The header takes 8 bytes. For shorter blocks the length test comes out false first
            // and no boolean is drawn, so the order of the two conditions is part of the random
            // sequence.
            const bool header = length >= 8 && random.nextBool();
            if (header)
            {
                // JUCE's binary XML header: the magic number and a length that may lie.
                const juce::uint32 magic = 0x21324356;
                const auto claimed = static_cast<juce::uint32>(random.nextInt(2 * size + 1));
                for (int b = 0; b < 4; ++b)
                {
                    // Written lowest byte first whatever the machine's byte order: the magic
                    // number becomes 56 43 32 21.
                    bytes[b] = static_cast<juce::uint8>(magic >> (8 * b));
                    bytes[4 + b] = static_cast<juce::uint8>(claimed >> (8 * b));
                }
            }
            result.description = juce::String(length) + " random bytes" + (header ? " behind a header" : "");
            break;
        }
        case StateDamage::editorSize:
        {
            juce::XmlElement copy(xml);
            // Width and height are drawn in separate statements, which fixes their order; two
            // draws within one call's arguments could be evaluated either way round.
            const juce::String width = absurdSizes[random.nextInt(static_cast<int>(std::size(absurdSizes)))];
            const juce::String height = absurdSizes[random.nextInt(static_cast<int>(std::size(absurdSizes)))];
            copy.setAttribute("editorWidth", width);
            copy.setAttribute("editorHeight", height);
            result.block = toBlock(copy);
            result.description = "editor size \"" + width + "\" x \"" + height + "\"";
            break;
        }
        case StateDamage::channelOverride:
        {
            juce::XmlElement copy(xml);
            if (random.nextBool())
            {
                const auto text = absurdOverride(random);
                copy.setAttribute("channelArrangementOverride", text);
                // Cut to 60 characters, as an override may list 1000 channels.
                result.description = "channel override \"" + text.substring(0, 60) + "\"";
            }
            else
            {
                // Existing children of that name go first, so the absurd one is the only one left.
                copy.deleteAllChildElementsWithTagName("Snapshots");
                auto snapshots = absurdSnapshots(random);
                result.description =
                    "snapshots of " + snapshots->getStringAttribute("channelCount") + " channels";
                // The copy takes ownership here. The description had to be made before, because
                // release() leaves the pointer null.
                copy.addChildElement(snapshots.release());
            }
            result.block = toBlock(copy);
            break;
        }
        case StateDamage::absurdValues:
        {
            juce::XmlElement copy(xml);
            juce::StringArray changed;
            // Up to eight draws among the root element's attributes. One drawn twice keeps the
            // later value, though the description lists both. The count test also keeps the bound
            // of nextInt() above zero.
            for (int i = 0; i < 8 && copy.getNumAttributes() > 0; ++i)
            {
                const auto name = copy.getAttributeName(random.nextInt(copy.getNumAttributes()));
                const juce::String value =
                    absurdNumbers[random.nextInt(static_cast<int>(std::size(absurdNumbers)))];
                copy.setAttribute(name, value);
                changed.add(name + "=\"" + value + "\"");
            }
            result.block = toBlock(copy);
            result.description = changed.joinIntoString(" ");
            break;
        }
    }
    return result;
}
} // namespace state_damage

std::vector<DamagedState> makeDamagedStates(const juce::MemoryBlock& good, int count, juce::int64 seed)
{
    // Twenty entries, repeated when `count` is larger. The three rarer kinds stand at indices 6,
    // 10 and 14, so a run needs at least 15 blocks to contain every kind.
    static constexpr StateDamage pattern[] = {
        StateDamage::truncated,   StateDamage::bitFlips,        StateDamage::randomBytes,
        StateDamage::truncated,   StateDamage::bitFlips,        StateDamage::randomBytes,
        StateDamage::editorSize,  StateDamage::truncated,       StateDamage::bitFlips,
        StateDamage::randomBytes, StateDamage::channelOverride, StateDamage::truncated,
        StateDamage::bitFlips,    StateDamage::randomBytes,     StateDamage::absurdValues,
        StateDamage::truncated,   StateDamage::bitFlips,        StateDamage::randomBytes,
        StateDamage::truncated,   StateDamage::bitFlips};
    const auto xml = juce::AudioProcessor::getXmlFromBinary(good.getData(), static_cast<int>(good.getSize()));
    jassert(xml != nullptr);
    juce::Random random(seed);
    std::vector<DamagedState> states;
    // A negative count becomes 0 here; cast directly to size_t it would ask for a huge reserve.
    // The loop then adds nothing.
    states.reserve(static_cast<size_t>(juce::jmax(0, count)));
    for (int i = 0; i < count; ++i)
        states.push_back(
            state_damage::damage(good, *xml, pattern[i % static_cast<int>(std::size(pattern))], random));
    return states;
}
} // namespace ryx::test
