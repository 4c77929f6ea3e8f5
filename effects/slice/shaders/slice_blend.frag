#version 120
// The glow layer dilated by a pixel in each diagonal direction: the per-channel maximum of the
// texel under the fragment and its four diagonal neighbours, which thickens every line of light
// by a pixel. A neighbour beyond the layer's edge reads the transparent border, no light. `texel`
// is one texel, (1 / width, 1 / height); the layer is read nearest, so each read lands on its
// texel whatever the rounding of the offsets.
uniform sampler2D tex0;
uniform vec2 texel;

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec4 light = texture2D(tex0, st);
  light = max(light, texture2D(tex0, st + texel));
  light = max(light, texture2D(tex0, st - texel));
  light = max(light, texture2D(tex0, st + vec2(-texel.x, texel.y)));
  light = max(light, texture2D(tex0, st + vec2(texel.x, -texel.y)));
  gl_FragColor = light;
}
