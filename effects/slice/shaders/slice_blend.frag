#version 120
// One of the five shifted copies of the glow layer; the pass keeps the per-channel maximum of
// them, which thickens every line by a pixel in each diagonal direction.
uniform sampler2D tex0;

void main() {
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st) * gl_Color;
}
