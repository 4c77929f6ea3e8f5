#version 120
// The GPU path's input prepass: the raw upload of the shown clip into the texture the composite
// samples. The GPU path has no completion to soften by (the effect-API path's Filter3x3Pass
// follows it and is a plain copy at both ends), so each target texel is the source texel under
// the same coordinate: addcoord1 is the centre offset, (0, 0). The raw texture is sampled with
// NEAREST filtering, so the picture passes bit for bit. The eight neighbour offsets
// addcoord2..9 and `resolution` are set by the pass; this shader reads none of them.
uniform sampler2D tex0;
uniform vec2 addcoord1;

void main() {
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st + addcoord1);
}
