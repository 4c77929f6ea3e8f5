#version 120
// Input prepass: the raw upload of a clip into the texture the effect's chain samples.
//
// The chains need the clip's picture unchanged, so each target texel is the source texel under
// the same coordinate (addcoord1 is the centre offset, (0, 0)). The raw texture is sampled with
// NEAREST filtering, so the picture passes bit for bit in float and through the half-float work
// format for 8-bit frames. The eight neighbour offsets addcoord2..9, `resolution` and, on the
// effect-API path, `screenratio` are set by the pass for filtering variants; this one reads none
// of them.
uniform sampler2D tex0;
uniform vec2 addcoord1;

void main() {
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st + addcoord1);
}
