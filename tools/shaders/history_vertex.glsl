// History bars: one instance per column of a graph, the corners of a unit quad per vertex
// (position: x along the time axis, y from the bar's base to its value). The column comes from
// the graph's buffer (x its index, y its value in dB, z its base as a fraction of the area, w 1
// when y is a value); where the bars lie comes from the uniforms, so a scrolled graph or a new
// value range draws the same buffer again. Everything is clipped to the area (rectInner).
attribute vec2 position;

uniform vec4 resolution;
uniform samplerBuffer sourceBuffer;
uniform vec4 rectInner;
uniform vec4 historyTime;  // x: start of column 0 on the time axis, y: column width, z: 1 horizontal
uniform vec4 historyValue; // x, y: the value range across the area
uniform vec4 historyColor;

#include "varyings.glsl"

void main()
{
    vec4 column = texelFetch(sourceBuffer, gl_InstanceID);
    bool horizontal = historyTime.z > 0.5;
    float span = historyValue.y - historyValue.x;
    float base = column.z;
    float value = column.w > 0.5 && span > 0.0 ? (column.y - historyValue.x) / span
                                               : (base > 0.25 ? 0.5 : -100.0);
    float valueStart = horizontal ? rectInner.x : rectInner.y;
    float valueLength = horizontal ? rectInner.z : rectInner.w;
    float timeStart = horizontal ? rectInner.y : rectInner.x;
    float timeLength = horizontal ? rectInner.w : rectInner.z;

    float t = historyTime.x + (column.x + position.x) * historyTime.y;
    float v = valueStart + mix(min(value, base), max(value, base), position.y) * valueLength;
    t = clamp(t, timeStart, timeStart + timeLength);
    v = clamp(v, valueStart, valueStart + valueLength);
    vec2 pixel = horizontal ? vec2(v, t) : vec2(t, v);

    fragPositionVar = pixel;
    fragColorVar = historyColor;
    fragTexCoordVar = position;
    fragTextureRow = 0.0;
    fragBucketCount = 0.0;
    fragBucketOffset = 0.0;
    gl_Position = vec4(pixel / resolution.xy * 2.0 - 1.0, 0.0, 1.0);
}
