// The previous frame, unchanged.
#include "common.glsl"

void main()
{
    gl_FragColor = texture2D(sourceTexture, gl_FragCoord.xy / resolution.xy);
}
