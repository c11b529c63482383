// Threshold quads: the meter texture tinted with the vertex colour, inside the inner hud only.
#include "common.glsl"

void main()
{
    vec2 p = gl_FragCoord.xy;
    if (inInnerHud(p))
    {
        vec4 meter = texture2D(meterTexture, p / resolution.xy, 1.0);
        float brightness = 0.333 * (meter.r + meter.g + meter.b);
        vec4 tinted = mix(background, fragColorVar, max(0.0, brightness));
        gl_FragColor = vec4(tinted.rgb, fragColorVar.a);
    }
    else
    {
        gl_FragColor = vec4(background.rgb, 0.0);
    }
}
