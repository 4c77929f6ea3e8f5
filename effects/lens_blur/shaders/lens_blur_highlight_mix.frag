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
// the mix as it is. The clips mix weighted by their alpha (premultiplied), the gain acts on the
// straight colour, and the mix is written premultiplied again, as the softening and the bokeh
// after it sum it: a clip that meets transparency fades in alpha only, never to black. Each texel
// is worked out once; the shared 3 x 3 softening (soften_3x3.frag) reads its neighbours from here.
uniform sampler2D tex0;  // clip A
uniform sampler2D tex1;  // clip B
uniform float highlights;
uniform float blend;

const float Knee = 0.6;
const float WhiteGain = 64.0;

// The gained mix at uv, premultiplied; `white` is W, the level white rises to.
vec4 Mixed(vec2 uv, float white) {
  vec4 a = texture2D(tex0, uv);
  vec4 b = texture2D(tex1, uv);
  vec4 mixed = vec4(a.rgb * a.a, a.a) * (1.0 - blend) + vec4(b.rgb * b.a, b.a) * blend;
  if (mixed.a <= 0.0) return vec4(0.0);
  vec3 colour = mixed.rgb / mixed.a;
  float x = max(max(colour.r, colour.g), colour.b);
  // No gain where white would not rise (highlights 0, or an amount too small to move it).
  if (white > 1.0 && x > Knee) {
    float k = 1.0 - (1.0 - Knee) / (white - Knee);
    float u = (min(x, 1.0) - Knee) / (1.0 - Knee);
    float raised = x > 1.0 ? x * white : Knee + (1.0 - Knee) * u / (1.0 - k * u);
    colour *= raised / x;
  }
  return vec4(colour * mixed.a, mixed.a);
}

void main() {
  gl_FragColor = Mixed(gl_TexCoord[0].st, pow(WhiteGain, highlights));
}
