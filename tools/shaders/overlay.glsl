// The cached component image laid over the frame (premultiplied blending).
#include "common.glsl"

void main()
{
    gl_FragColor = texture2D(panelTexture, gl_FragCoord.xy / resolution.xy);
}
