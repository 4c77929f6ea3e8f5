#version 120
// Highlight mix: the dissolve of clip A into clip B, with the bright parts raised so that the
// bokeh stages spread them into bright iris shapes instead of averaging them away.
//
// The gain keys on x, the colour's brightest channel, and scales the colour to E(x) / x:
//
//   E(x) = x                                   up to the knee (0.6): mid and dark tones stay
//   E(x) = knee + (1 - knee) u / (1 - k u)     above it, u = (x - knee) / (1 - knee)
//   E(x) = x E(1)                              above 1 (float clips): the gain of white
//
//        E |                  /  white reaches W = 64^highlights (64 at highlights 1),
//          |                 /   which sets k = 1 - (1 - knee) / (W - knee)
//          |               _/
//          |      ______---
//          |  ___/
//          +-------------------- x
//             knee          1
//
// Keyed on the brightest channel it keeps hues and treats red and blue alike, whichever of them
// the texture holds in red. The RGB split pass undoes it exactly with the same curve, so areas
// that the bokeh does not mix come out as they went in.
//
// blend 0 gives clip A and 1 clip B exactly (A x 0 + B x 1, not A + (B - A)); highlights 0 leaves
// the mix as it is.
uniform sampler2D tex0;  // clip A
uniform sampler2D tex1;  // clip B
uniform float highlights;
uniform float blend;

const float Knee = 0.6;
const float WhiteGain = 64.0;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec4 mixed = texture2D(tex0, uv) * (1.0 - blend) + texture2D(tex1, uv) * blend;
  float x = max(max(mixed.r, mixed.g), mixed.b);
  // No gain where white would not rise (highlights 0, or an amount too small to move it).
  float white = pow(WhiteGain, highlights);
  if (white > 1.0 && x > Knee) {
    float k = 1.0 - (1.0 - Knee) / (white - Knee);
    float u = (min(x, 1.0) - Knee) / (1.0 - Knee);
    float raised = x > 1.0 ? x * white : Knee + (1.0 - Knee) * u / (1.0 - k * u);
    mixed.rgb *= raised / x;
  }
  gl_FragColor = mixed;
}
