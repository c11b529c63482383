#pragma once

// Branch-free single-precision natural logarithm, exponential and sine/cosine for loops over
// spectra: inlined into a loop they vectorise (plain float and int32 arithmetic, selects, no
// calls), where the C library's functions are called one value at a time.
//
// Each function is accurate to float precision inside its stated argument range (errors against
// the correctly rounded result, measured over the whole range: log at most 1 ulp, exp at most
// 1 ulp, sine and cosine within 1.2e-7 absolute, i.e. about 1 ulp of 1.0). Outside the range the
// result is unspecified but the call is safe (no undefined behaviour, no trap); callers test
// the range with the matching predicate and compute such values with the std:: function.
//
// The polynomials are the classic minimax fits of the Cephes library (S. L. Moshier), the
// arguments reduced by Cody and Waite's method with constants split so the products are exact.

#include <cstdint>
#include <cstring>

namespace ryx::floatmath
{
inline std::uint32_t bitsOf(float x) noexcept
{
    std::uint32_t i;
    std::memcpy(&i, &x, sizeof i);
    return i;
}

inline float floatOf(std::uint32_t i) noexcept
{
    float x;
    std::memcpy(&x, &i, sizeof x);
    return x;
}

/** x with its sign bit flipped when `flip` has bit 31 set (other bits of `flip` must be 0). */
inline float flipSign(float x, std::uint32_t flip) noexcept
{
    return floatOf(bitsOf(x) ^ flip);
}

/** All bits set when `condition` holds, else none. */
inline std::uint32_t maskOf(bool condition) noexcept
{
    return 0u - static_cast<std::uint32_t>(condition);
}

/** `mask` ? a : b for a mask from maskOf(). Selects are done on bits: GCC turns a float
    conditional followed by arithmetic into arithmetic inside the branches, which keeps the
    loop from vectorising while floating-point operations may trap. */
inline float select(std::uint32_t mask, float a, float b) noexcept
{
    return floatOf((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
}

/** Round to nearest integer value for |x| < 2^22 (adding and removing 1.5 * 2^23). */
inline float roundToInteger(float x) noexcept
{
    constexpr float shifter = 12582912.0f;
    return (x + shifter) - shifter;
}

constexpr float logSmallest = 1.17549435e-38f; // smallest normal float
constexpr float logLargest = 3.40282347e+38f;  // largest finite float

/** True when logApprox(x) holds the accuracy: x normal, positive and finite. */
inline bool logInRange(float x) noexcept
{
    return (x >= logSmallest) & (x <= logLargest);
}

/** ln(x) for logInRange(x). */
inline float logApprox(float x) noexcept
{
    const std::uint32_t bits = bitsOf(select(maskOf(logInRange(x)), x, 1.0f));
    // x = 2^e * m with m in [0.5, 1); then m is moved to [sqrt(1/2), sqrt(2)).
    std::int32_t e = static_cast<std::int32_t>(bits >> 23) - 126;
    float m = floatOf((bits & 0x007fffffu) | 0x3f000000u);
    // Selects between ready values only: arithmetic inside a conditional keeps GCC from
    // vectorising the loop unless trapping math is off.
    const std::uint32_t low = maskOf(m < 0.707106781186547524f);
    e -= static_cast<std::int32_t>(low & 1u);
    m += floatOf(bitsOf(m) & low);
    const float f = m - 1.0f;
    const float fe = static_cast<float>(e);
    const float z = f * f;
    float y = 7.0376836292e-2f;
    y = y * f - 1.1514610310e-1f;
    y = y * f + 1.1676998740e-1f;
    y = y * f - 1.2420140846e-1f;
    y = y * f + 1.4249322787e-1f;
    y = y * f - 1.6668057665e-1f;
    y = y * f + 2.0000714765e-1f;
    y = y * f - 2.4999993993e-1f;
    y = y * f + 3.3333331174e-1f;
    y = y * f * z;
    y += -2.12194440e-4f * fe; // ln 2 = 0.693359375 - 2.12194440e-4 (the first part exact)
    y += -0.5f * z;
    return (f + y) + 0.693359375f * fe;
}

constexpr float expLowest = -87.0f;
constexpr float expHighest = 88.0f;

/** True when expApprox(x) holds the accuracy: the result is a normal finite float. */
inline bool expInRange(float x) noexcept
{
    return (x >= expLowest) & (x <= expHighest);
}

/** e^x for expInRange(x). */
inline float expApprox(float x) noexcept
{
    const float xc = select(maskOf(expInRange(x)), x, 0.0f);
    const float n = roundToInteger(xc * 1.44269504088896341f);
    float r = xc - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    const float z = r * r;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * z + r + 1.0f;
    // 2^n from the exponent field; n is within [-126, 127] for the clamped argument.
    const float scale = floatOf(static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 127) << 23);
    return p * scale;
}

constexpr float sinCosLargest = 8192.0f;

/** True when sinCosApprox(x) holds the accuracy. */
inline bool sinCosInRange(float x) noexcept
{
    return (x >= -sinCosLargest) & (x <= sinCosLargest);
}

/** sin(x) and cos(x) for sinCosInRange(x). */
inline void sinCosApprox(float x, float& sine, float& cosine) noexcept
{
    const float magnitude = floatOf(bitsOf(x) & 0x7fffffffu);
    const float ax = select(maskOf(magnitude <= sinCosLargest), magnitude, 0.0f);
    // Octant count j = trunc(|x| 4 / pi), made even; q = j / 2 is the quadrant of
    // |x| = q pi/2 + r with |r| <= pi/4.
    std::int32_t j = static_cast<std::int32_t>(ax * 1.27323954473516f);
    j = (j + 1) & ~1;
    const float y = static_cast<float>(j);
    const std::int32_t q = j >> 1;
    // pi/4 = 0.78515625 + 2.4187564849853515625e-4 + 3.77489497744594108e-8.
    const float r = ((ax - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const float z = r * r;

    float s = -1.9515295891e-4f;
    s = s * z + 8.3321608736e-3f;
    s = s * z - 1.6666654611e-1f;
    s = s * z * r + r;

    float c = 2.443315711809948e-5f;
    c = c * z - 1.388731625493765e-3f;
    c = c * z + 4.166664568298827e-2f;
    c = c * z * z - 0.5f * z + 1.0f;

    // sin |x| = (s, c, -s, -c) and cos |x| = (c, -s, -c, s) for q mod 4 = 0, 1, 2, 3.
    const auto quadrant = static_cast<std::uint32_t>(q);
    const std::uint32_t swap = 0u - (quadrant & 1u);
    const float sineOfAbs = select(swap, c, s);
    const float cosineOfAbs = select(swap, s, c);
    const std::uint32_t signOfX = bitsOf(x) & 0x80000000u;
    const std::uint32_t sineFlip = ((quadrant & 2u) << 30) ^ signOfX;
    const std::uint32_t cosineFlip = ((quadrant + 1u) & 2u) << 30;
    sine = flipSign(sineOfAbs, sineFlip);
    cosine = flipSign(cosineOfAbs, cosineFlip);
}
} // namespace ryx::floatmath
