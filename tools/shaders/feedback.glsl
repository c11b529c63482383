// Feedback ("delta") program: the previous frame, displaced by the field DELTA_TYPE (0 to 5),
// blended with the panel background inside the hud, with vignette and grain.
#include "common.glsl"

// Displacement of the spans X and Y (pixel pairs), in design pixels before scaling.
void displacement(vec2 X, vec2 Y, out vec2 oX, out vec2 oY)
{
    float S = deltaFieldParam.z;
    float a = deltaFieldParam.x;
    float b = deltaFieldParam.y;
    vec2 pX = (2.0 * X / resolution.x - 1.0) * 3.1415;
    vec2 pY = (2.0 * Y / resolution.y - 1.0) * 3.1415;
    // A centre on the target's edge would divide by zero in the pull fields.
    float cx = abs(center.x) < 1e-6 ? 1e-6 : center.x;
    float cy = abs(center.y) < 1e-6 ? 1e-6 : center.y;
    vec2 dX = X - center.x;
    vec2 dY = Y - center.y;
    oX = vec2(0.0);
    oY = vec2(0.0);
#if DELTA_TYPE == 1
    oX = sin(a * pY) * S;
    oY = sin(b * pX) * S;
#elif DELTA_TYPE == 2 || DELTA_TYPE == 4
    oX = (center.x - X) / cx * S + (a - 1.0);
    oY = (center.y - Y) / cy * S + (b - 1.0);
#if DELTA_TYPE == 4
    oX += cos(a * pY + b * pX) * S;
    oY += sin(a * pY + b * pX) * S;
#endif
#elif DELTA_TYPE == 3 || DELTA_TYPE == 5
    vec2 r = sqrt(dX * dX + dY * dY);
    vec2 t = vec2(atan(dY.x, dX.x), atan(dY.y, dX.y));
#if DELTA_TYPE == 3
    r += sin(a * pY) * S;
    r -= cos(b * pX) * S;
#else
    r += (r / resolution.x) * a * S;
#endif
    t += (b / resolution.x) * S;
    oX = dX - r * cos(t);
    oY = dY - r * sin(t);
#endif
}

void main()
{
    vec2 p = gl_FragCoord.xy;
    vec2 res = resolution.xy;
    vec2 s = designScale();
    vec2 X = vec2(p.x - 0.5, p.x + 0.5);
    vec2 Y = vec2(p.y - 0.5, p.y + 0.5);

    // Without a displacement weight the field is not evaluated (it is multiplied by 0).
    if (deltaFieldParam.w != 0.0)
    {
        vec2 oX;
        vec2 oY;
        displacement(X, Y, oX, oY);
        X += oX * deltaFieldParam.w * s.x;
        Y += oY * deltaFieldParam.w * s.y;
    }

    bool inHud = inInnerHud(p);
    vec4 P = getPanelColor(vec2(X.x / res.x, Y.x / res.y), 1.0);
    P = mix(P, background, inHud ? 0.85 : 0.95);

    vec2 q = vec2((X.x + X.y) / 2.0, (Y.x + Y.y) / 2.0);
    vec4 h = hudBounds();
    bool inside = q.x >= h.x && q.x <= h.y && q.y >= h.z && q.y <= h.w;
    vec4 src = inside ? texture2D(sourceTexture, q / res) : P;
    float n = fbm(0.035 * q + 64.0 * resolution.zw);
    vec4 R = mix(src, P, clamp(shaderParam.x + (n - 0.5) * 0.10, 0.0, 1.0));

    vec4 C = vec4(mix(P.rgb, R.rgb, inHud ? deltaFieldWeight : 0.0), R.a);
    if (inHud)
    {
        float v = vignette(p / res, 0.10);
        float g = 0.02 * grain(0.60 * p + 64.0 * resolution.zw);
        C.rgb = clamp(C.rgb * v + g, 0.0, 1.0);
    }
    gl_FragColor = C;
}
