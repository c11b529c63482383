/*
 * Clamps points as they enter the block's list, so 1.2 at offset -3 is stored as 1.0 at 0, and
 * compares interface ids bytewise.
 */
#include <ryx_loudness/processor/LoudnessAutomationPoints.h>

#include <algorithm>
#include <cstring>

namespace ryx
{
void LoudnessAutomationPoints::append(int parameterIndex, float value, int sampleOffset)
{
    points.push_back({parameterIndex, std::clamp(value, 0.0f, 1.0f), std::max(0, sampleOffset)});
}

bool LoudnessAutomationPoints::isInterfaceId(const void* iid) noexcept
{
    return iid != nullptr && std::memcmp(iid, interfaceId, sizeof(interfaceId)) == 0;
}
} // namespace ryx
