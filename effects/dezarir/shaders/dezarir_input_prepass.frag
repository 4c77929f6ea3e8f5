#version 120
// The GPU path's input prepass: the raw upload of the shown clip into the texture the composite
// samples, premultiplied by its alpha, the same picture that the effect-API path's Filter3x3Pass
// makes of it. Each target texel is the source texel under the same coordinate (addcoord1 is the
// centre offset, (0, 0)), its colour multiplied by its alpha; the raw texture is sampled with
// NEAREST filtering, so an opaque picture passes bit for bit. The eight neighbour offsets
// addcoord2..9 and `resolution` are set by the pass; this shader reads none of them.
uniform sampler2D tex0;
uniform vec2 addcoord1;

void main() {
  vec4 texel = texture2D(tex0, gl_TexCoord[0].st + addcoord1);
  gl_FragColor = vec4(texel.rgb * texel.a, texel.a);
}
