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
// straight colour, and the mix is written as straight colour (the 3 x 3 pass after it weighs it
// by its alpha again), so a clip that meets transparency fades in alpha only, never to black.
//
// The mix is softened over each texel's 3 x 3 neighbourhood (a binomial 1 2 1 / 2 4 2 / 1 2 1
// over 16, mixed in by `softening`, 4 p (1 - p) of the completion and 0 at both ends), which fills
// the bokeh lattice's gaps in the middle of the transition. `texel` is one texel of the clips; a
// neighbour outside the picture counts as the centre texel. Zodovi's composite softens its blurred
// copy alike (grunge_composite.frag).
uniform sampler2D tex0;  // clip A
uniform sampler2D tex1;  // clip B
uniform float highlights;
uniform float blend;
uniform float softening;
uniform vec2 texel;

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
  vec2 uv = gl_TexCoord[0].st;
  // Worked out once for the nine reads of the neighbourhood.
  float white = pow(WhiteGain, highlights);
  vec4 centre = Mixed(uv, white);
  vec4 soft = centre;
  if (softening > 0.0) {
    vec4 edges = vec4(0.0);
    vec4 corners = vec4(0.0);
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j) {
        if (i == 0 && j == 0) continue;
        vec2 near = uv + vec2(float(i), float(j)) * texel;
        bool inside = all(greaterThanEqual(near, vec2(0.0))) && all(lessThanEqual(near, vec2(1.0)));
        vec4 v = inside ? Mixed(near, white) : centre;
        if (i == 0 || j == 0) edges += v; else corners += v;
      }
    }
    soft = mix(centre, (4.0 * centre + 2.0 * edges + corners) / 16.0, softening);
  }
  gl_FragColor = soft.a > 0.0 ? vec4(soft.rgb / soft.a, soft.a) : vec4(0.0);
}
