// Feedback pass without a delta effect: the panel texture inside the inner hud.
#include "common.glsl"

void main()
{
    vec2 p = gl_FragCoord.xy;
    if (inInnerHud(p))
        gl_FragColor = mix(getPanelColor(p / resolution.xy, 1.0), background, 0.9);
    else
        gl_FragColor = vec4(background.rgb, 0.0);
}
