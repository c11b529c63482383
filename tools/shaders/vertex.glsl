// The vertex shader of every program but the history program: positions are already in device
// coordinates.
attribute vec2 position;
attribute vec4 colorAttr;
attribute vec2 texcoord;
attribute vec4 rect;
attribute float textureRow;
attribute float bucketCount;
attribute float bucketOffset;

uniform vec4 resolution;

#include "varyings.glsl"

void main()
{
    fragPositionVar = (position + 1.0) / 2.0 * resolution.xy;
    fragColorVar = colorAttr;
    fragTexCoordVar = texcoord;
    fragTextureRow = textureRow;
    fragBucketCount = bucketCount;
    fragBucketOffset = bucketOffset;
    gl_Position = vec4(position, 0.0, 1.0);
}
