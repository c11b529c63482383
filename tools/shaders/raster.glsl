// Raster program: one panel of bucketed data (upper and lower lines, fill, dots, band, split
// edges). ROTATE: the main axis is vertical. FLIP: the meter texture is mirrored across the
// cross axis. Bucket k of the panel is the texel row x target width + k of sourceBuffer
// (r unused, g upper, b lower, a lower-line flag).
#include "common.glsl"

uniform samplerBuffer sourceBuffer;
uniform vec4 rectOverscan;
uniform vec4 rectInner;
uniform vec4 rectOuter;
uniform vec4 bandBounds;
uniform vec4 bandColor;

float mainOf(vec2 v)
{
    return ROTATE ? v.y : v.x;
}

float crossOf(vec2 v)
{
    return ROTATE ? v.x : v.y;
}

float mainStart(vec4 r)
{
    return ROTATE ? r.y : r.x;
}

float mainSize(vec4 r)
{
    return ROTATE ? r.w : r.z;
}

float crossStart(vec4 r)
{
    return ROTATE ? r.x : r.y;
}

float crossSize(vec4 r)
{
    return ROTATE ? r.z : r.w;
}

// Distance from point p to the segment a-b (main, cross pixels).
float segmentDistance(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0 ? clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return length(p - (a + t * ab));
}

// Distance from p to the dot nearest to it along the main axis on the segment a-b.
float dotDistance(vec2 p, vec2 a, vec2 b, float start, float pitch, float none)
{
    float lo = min(a.x, b.x);
    float hi = max(a.x, b.x);
    if (hi - lo < 0.000001)
        return none;
    float dotMain = start + floor((p.x - start) / pitch + 0.5) * pitch;
    if (dotMain < lo || dotMain > hi)
        return none;
    float t = (dotMain - a.x) / (b.x - a.x);
    return length(p - vec2(dotMain, mix(a.y, b.y, t)));
}

// The segments between buckets first and last: the distance d to the lines, dotD to the dots
// and the fill bounds at the fragment (pt: main, cross pixels).
void walkSegments(bool rectangular, bool dotted, vec2 pt, int first, int last, int rowStart, int countInt,
                  float oStart, float oSize, float bucketSize, float ocStart, float ocSize, float iStart,
                  float pitch, float none, inout float d, inout float dotD, inout bool fillFound,
                  inout float fillUpper, inout float fillLower)
{
    float m = pt.x;
    vec4 prev = texelFetch(sourceBuffer, rowStart + clamp(first, 0, countInt - 1));
    float pa = oStart + bucketSize * float(first) - fragBucketOffset * oSize;
    for (int j = first + 1; j <= last; ++j)
    {
        vec4 cur = texelFetch(sourceBuffer, rowStart + clamp(j, 0, countInt - 1));
        float pb = oStart + bucketSize * float(j) - fragBucketOffset * oSize;
        float ua = ocStart + prev.g * ocSize;
        float la = ocStart + prev.b * ocSize;
        float ub = ocStart + cur.g * ocSize;
        float lb = ocStart + cur.b * ocSize;
        bool lowerLine = prev.a > 0.0;
        bool here = !fillFound && pa <= m && m < pb;
        if (!rectangular)
        {
            d = min(d, segmentDistance(pt, vec2(pa, ua), vec2(pb, ub)));
            if (dotted)
                dotD = min(dotD, dotDistance(pt, vec2(pa, ua), vec2(pb, ub), iStart, pitch, none));
            if (lowerLine)
            {
                d = min(d, segmentDistance(pt, vec2(pa, la), vec2(pb, lb)));
                if (dotted)
                    dotD = min(dotD, dotDistance(pt, vec2(pa, la), vec2(pb, lb), iStart, pitch, none));
            }
            if (here)
            {
                float f = (m - pa) / (pb - pa);
                fillUpper = mix(ua, ub, f);
                fillLower = mix(la, lb, f);
                fillFound = true;
            }
        }
        else
        {
            d = min(d, segmentDistance(pt, vec2(pa, ua), vec2(pb, ua)));
            if (dotted)
                dotD = min(dotD, dotDistance(pt, vec2(pa, ua), vec2(pb, ua), iStart, pitch, none));
            if (lowerLine)
            {
                d = min(d, segmentDistance(pt, vec2(pa, la), vec2(pb, la)));
                if (dotted)
                    dotD = min(dotD, dotDistance(pt, vec2(pa, la), vec2(pb, la), iStart, pitch, none));
            }
            if (!dotted)
            {
                float riserLo = lowerLine ? min(ua, la) : ua;
                float riserHi = lowerLine ? max(ua, la) : ua;
                d = min(d, segmentDistance(pt, vec2(pa, riserLo), vec2(pa, riserHi)));
                d = min(d, segmentDistance(pt, vec2(pb, riserLo), vec2(pb, riserHi)));
            }
            if (here)
            {
                fillUpper = ua;
                fillLower = la;
                fillFound = true;
            }
        }
        prev = cur;
        pa = pb;
    }
}

void main()
{
    vec2 frag = gl_FragCoord.xy;
    vec2 s = designScale();
    float m = mainOf(frag);
    float c = crossOf(frag);
    vec2 pt = vec2(m, c);

    float iStart = mainStart(rectInner);
    if (m < iStart || m >= iStart + mainSize(rectInner))
        discard;

    float E = shaderParam.z * 15.0 * min(s.x, s.y);
    float F = max(1.0, floor(4.0 * min(s.x, s.y)));
    float count = fragBucketCount;
    int countInt = int(count);
    float oStart = mainStart(rectOverscan);
    float oSize = mainSize(rectOverscan);
    float ocStart = crossStart(rectOverscan);
    float ocSize = crossSize(rectOverscan);
    float bucketSize = oSize / count;
    bool rectangular = themeParam.z >= 0.5;
    bool dotted = themeParam.w >= 0.5;
    float none = max(resolution.x, resolution.y);
    float pitch = max(1.0, 7.0 * max(s.x, s.y));
    int rowStart = int(fragTextureRow) * int(resolution.x);

    float n = ROTATE ? fragTexCoordVar.y : 1.0 - fragTexCoordVar.x;
    int k = int((n + fragBucketOffset) * count);
    int first = max(0, k - 3);
    int last = min(countInt, k + 3);

    // Sloped lines: a segment whose span along the main axis lies `reach` or more away cannot
    // change this fragment: its distances enter only through smoothsteps that are 1 from 2E (the
    // line) and from rd + fd (the dots) on, so the walk leaves it out (a pixel of margin against
    // rounding). Rectangular mode widens by the derivatives of d and walks every segment.
    float rd = max(1.0, 1.25 * max(s.x, s.y));
    float fd = max(0.5, 0.55 * max(s.x, s.y));
    if (!rectangular && E > 0.0 && count > 0.0)
    {
        float reach = max(2.0 * E, dotted ? rd + fd : 0.0) + 1.0;
        float base = oStart - fragBucketOffset * oSize;
        first = max(first, int(floor((m - reach - base) / bucketSize)));
        last = min(last, int(ceil((m + reach - base) / bucketSize)));
    }

    float d = ROTATE ? resolution.y : resolution.x;
    float dotD = none;
    bool fillFound = false;
    float fillUpper = 0.0;
    float fillLower = 0.0;

    // One copy of the walk per mode: a software rasteriser runs every branch of a loop body
    // whatever the uniforms say, so each copy holds only its own mode's work.
#define RASTER_WALK(R, D) walkSegments(R, D, pt, first, last, rowStart, countInt, oStart, oSize, bucketSize, ocStart, ocSize, iStart, pitch, none, d, dotD, fillFound, fillUpper, fillLower)
    if (rectangular)
    {
        if (dotted)
            RASTER_WALK(true, true);
        else
            RASTER_WALK(true, false);
    }
    else
    {
        if (dotted)
            RASTER_WALK(false, true);
        else
            RASTER_WALK(false, false);
    }
#undef RASTER_WALK

    vec2 meterCoord = vec2(fragTexCoordVar.x + mousePos.z, fragTexCoordVar.y + mousePos.w);
    if (FLIP)
    {
        if (ROTATE)
            meterCoord.x = 1.0 - meterCoord.x;
        else
            meterCoord.y = 1.0 - meterCoord.y;
    }
    meterCoord = fract(meterCoord);
    vec4 meter = texture2D(meterTexture, meterCoord, 1.0);
    vec4 M = mix(background, fragColorVar, max(0.0, 0.333 * (meter.r + meter.g + meter.b)));

    vec4 L0 = fragColorVar;
    vec4 L1 = mix(background, M, 0.72);
    vec4 L2 = mix(background, M, 0.84);
    vec4 L3 = vec4(background.rgb, 0.0);
    if (fillFound && c >= min(fillUpper, fillLower) && c < max(fillUpper, fillLower))
        L3 = vec4(M.rgb, shaderParam.y);

    float widen = rectangular ? max(0.6, length(vec2(dFdx(d), dFdy(d)))) : 0.0;
    float w1 = smoothstep(0.0 - widen, 0.5 * E + widen, d);
    float w2 = smoothstep(0.5 * E - widen, 1.5 * E + widen, d);
    float w3 = smoothstep(1.5 * E - widen, 2.0 * E + widen, d);
    vec4 K = mix(mix(mix(L0, L1, w1), L2, w2), L3, w3);

    if (dotted)
    {
        K.a *= 1.0 - smoothstep(rd - fd, rd + fd, dotD);
    }

    if (bandBounds.z >= 0.5 && bandColor.a > 0.0)
    {
        float lo = min(bandBounds.x, bandBounds.y);
        float hi = max(bandBounds.x, bandBounds.y);
        float feather = max(1.0, 1.5 * min(s.x, s.y));
        float mask = smoothstep(lo - feather, lo + feather, c) * (1.0 - smoothstep(hi - feather, hi + feather, c));
        if (mask > 0.0)
        {
            float stripePitch = max(10.0, 12.0 * max(s.x, s.y));
            float phase = fract((m + 0.35 * c) / stripePitch);
            float stripe = smoothstep(0.10, 0.22, phase) * (1.0 - smoothstep(0.42, 0.54, phase));
            vec3 base = mix(background, bandColor, 0.62).rgb;
            vec3 stripeColour = mix(background, bandColor, 0.90).rgb;
            vec3 gapColour = mix(background, bandColor, 0.28).rgb;
            vec3 pattern = mix(gapColour, stripeColour, stripe);
            float baseAlpha = mask * min(0.28, 0.08 + 0.95 * bandColor.a);
            float patternAlpha = mask * min(0.34, 0.10 + 1.10 * bandColor.a);
            K.rgb = mix(K.rgb, base, baseAlpha);
            K.rgb = mix(K.rgb, pattern, patternAlpha);
            K.a = max(K.a, max(baseAlpha, 0.92 * patternAlpha));
        }
    }

    float iLeft = rectInner.x;
    float iRight = rectInner.x + rectInner.z;
    float iBottom = rectInner.y;
    float iTop = rectInner.y + rectInner.w;
    float fade = 0.0;
    if (iLeft >= rectOuter.x + 0.5)
        fade = max(fade, 1.0 - linearstep(iLeft, iLeft + F, frag.x));
    if (iRight <= rectOuter.x + rectOuter.z - 0.5)
        fade = max(fade, linearstep(iRight - F, iRight, frag.x));
    if (iBottom >= rectOuter.y + 0.5)
        fade = max(fade, 1.0 - linearstep(iBottom, iBottom + F, frag.y));
    if (iTop <= rectOuter.y + rectOuter.w - 0.5)
        fade = max(fade, linearstep(iTop - F, iTop, frag.y));
    K.rgb = mix(K.rgb, 0.65 * background.rgb, 0.65 * fade);

    gl_FragColor = K;
}
