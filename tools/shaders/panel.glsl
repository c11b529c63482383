// The panel layer around the hud: 75 % panel colour far outside it, transparent inside it, and
// the opaque background across the two edge widths around its border.
#include "common.glsl"

void main()
{
    vec2 p = gl_FragCoord.xy;
    vec2 uv = p / resolution.xy;
    if (hud.z == 0.0 || hud.w == 0.0)
    {
        gl_FragColor = vec4(getPanelColor(uv, 0.5).rgb, panelParam.x);
        return;
    }
    vec4 panel = getPanelColor(uv, 1.0);
    vec4 c = vec4(background.rgb, 0.0);
    if (hud.z == resolution.x && hud.w == resolution.y)
    {
    }
    else if (hud.z > 0.0 && hud.w > 0.0)
    {
        vec4 h = hudBounds();
        vec2 e = 2.0 * designScale();
        float f1 = linearstep(h.x, h.x + e.x, p.x) * linearstep(h.y, h.y - e.x, p.x)
                   * linearstep(h.z, h.z + e.y, p.y) * linearstep(h.w, h.w - e.y, p.y);
        c = mix(background, c, f1);
        float f2 = linearstep(h.x - e.x, h.x, p.x) * linearstep(h.y + e.x, h.y, p.x)
                   * linearstep(h.z - e.y, h.z, p.y) * linearstep(h.w + e.y, h.w, p.y);
        c = mix(panel, c, clamp(f2 + 0.25, 0.0, 1.0));
    }
    else
    {
        c = panel;
    }
    c.a = min(c.a, panelParam.x);
    gl_FragColor = c;
}
