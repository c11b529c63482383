// Declarations and helpers shared by every fragment shader of the editor.
// Coordinates: gl_FragCoord in target pixels, origin bottom left; "hud" has y measured down
// from the top of the target; "themeParam".xy is the design size (1024 x 576).
#include "varyings.glsl"

uniform vec4 resolution;
uniform vec4 hud;
uniform vec2 center;
uniform vec4 background;
uniform vec4 foreground;
uniform vec4 themeParam;
uniform vec4 shaderParam;
uniform vec4 panelParam;
uniform vec4 deltaFieldParam;
uniform float deltaFieldWeight;
uniform vec4 mousePos;
uniform sampler2D sourceTexture;
uniform sampler2D panelTexture;
uniform sampler2D meterTexture;

float hash21(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453123);
}

float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash21(i);
    float b = hash21(i + vec2(1.0, 0.0));
    float c = hash21(i + vec2(0.0, 1.0));
    float d = hash21(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 p)
{
    return 0.5 * noise(p) + 0.25 * noise(2.0 * p) + 0.125 * noise(4.0 * p);
}

float grain(vec2 p)
{
    return 2.0 * noise(p) - 1.0;
}

float vignette(vec2 uv, float strength)
{
    return 1.0 - strength * smoothstep(0.35, 0.95, length(uv - 0.5));
}

float linearstep(float a, float b, float c)
{
    return clamp((c - a) / (b - a), 0.0, 1.0);
}

vec4 getPanelColor(vec2 coord, float weight)
{
    vec4 p = texture2D(panelTexture, coord);
    float brightness = 0.333 * (p.r + p.g + p.b);
    return mix(background, foreground, brightness * weight);
}

// Scale of the target against the design size, and the edge width.
vec2 designScale()
{
    return resolution.xy / themeParam.xy;
}

// The hud in fragment coordinates: left, right, down, up.
vec4 hudBounds()
{
    return vec4(hud.x, hud.x + hud.z, resolution.y - (hud.y + hud.w), resolution.y - hud.y);
}

bool inInnerHud(vec2 p)
{
    vec4 h = hudBounds();
    vec2 e = 2.0 * designScale();
    return p.x >= h.x + e.x && p.x < h.y - e.x && p.y >= h.z + e.y && p.y < h.w - e.y;
}
