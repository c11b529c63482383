// Mapping memory ahead of the audio thread: fresh pages become resident, their contents and
// those of neighbouring bytes stay as they were, and a ring's held entries survive its mapping.

#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <boost/circular_buffer.hpp>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace
{
using ryx::PluginResidentMemory;

/** Resident pages among `pages` pages from `base`. */
std::size_t residentPages(void* base, std::size_t pages)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags(pages);
    if (mincore(base, pages * page, flags.data()) != 0)
        return 0;
    std::size_t resident = 0;
    for (const unsigned char f : flags)
        resident += f & 1u;
    return resident;
}

TEST(PluginResidentMemory, MapsFreshPagesAndKeepsEveryByte)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t pages = 64;
    void* region = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(region);
    // Written bytes on pages 0 and 40 (just outside the range mapped below), and one inside it.
    bytes[page - 1] = 11;
    bytes[10 * page + 5] = 22;
    bytes[40 * page] = 33;
    ASSERT_EQ(residentPages(region, pages), 3u);

    // From the middle of page 1 to the middle of page 39: pages 1 to 39 are touched.
    PluginResidentMemory::map(bytes + page + page / 2, 38 * page);
    EXPECT_EQ(residentPages(bytes + page, 39), 39u);
    EXPECT_EQ(residentPages(bytes + 41 * page, pages - 41), 0u) << "pages after the range stay unmapped";
    EXPECT_EQ(bytes[page - 1], 11);
    EXPECT_EQ(bytes[10 * page + 5], 22);
    EXPECT_EQ(bytes[40 * page], 33);
    for (std::size_t i = page; i < 40 * page; ++i)
    {
        if (i != 10 * page + 5)
        {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }

    PluginResidentMemory::map(nullptr, 4096);
    PluginResidentMemory::map(bytes, 0);
    munmap(region, pages * page);
}

TEST(PluginResidentMemory, MappingARingKeepsItsEntriesInOrder)
{
    boost::circular_buffer<int> ring(5);
    ring.push_back(1);
    ring.push_back(2);
    ring.push_back(3);
    ring.push_back(4);
    ring.push_back(5);
    ring.push_back(6); // overwrites 1: the ring starts inside its storage
    ring.pop_back();
    PluginResidentMemory::mapRing(ring);
    EXPECT_EQ(std::vector<int>(ring.begin(), ring.end()), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(ring.capacity(), 5u);

    boost::circular_buffer<int> none(0);
    PluginResidentMemory::mapRing(none);
    EXPECT_TRUE(none.empty());
}
} // namespace
