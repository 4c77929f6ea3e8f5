#version 120
// Highlight mix: the dissolve of clip A into clip B, with the bright parts raised so that the
// bokeh stages spread them into bright iris shapes instead of averaging them away.
//
// The gain multiplies the colour by 1 / (1 - k x), x the brightest channel (held at 1 for float
// clips brighter than that), k = 0.96 x highlights: white is raised 25-fold at highlights 1, mid
// grey twice, dark tones barely. Keyed on the brightest channel, it keeps hues and treats red and
// blue alike, whichever of them the texture holds in red. The RGB split pass undoes it exactly
// with the same k, so untouched areas come out as they went in.
//
// blend 0 gives clip A and 1 clip B exactly (A x 0 + B x 1, not A + (B - A)); highlights 0 leaves
// the mix as it is.
uniform sampler2D tex0;  // clip A
uniform sampler2D tex1;  // clip B
uniform float highlights;
uniform float blend;

const float MaxGain = 0.96;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec4 mixed = texture2D(tex0, uv) * (1.0 - blend) + texture2D(tex1, uv) * blend;
  float k = MaxGain * highlights;
  float brightest = max(max(mixed.r, mixed.g), mixed.b);
  if (k > 0.0 && brightest > 0.0) mixed.rgb /= 1.0 - k * min(brightest, 1.0);
  gl_FragColor = mixed;
}
