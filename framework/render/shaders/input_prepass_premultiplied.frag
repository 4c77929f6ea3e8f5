#version 120
// Premultiplying input prepass: the raw upload of a clip into the texture the effect's chain
// samples, each texel's colour multiplied by its alpha.
//
// The chains that sample their clips with linear filtering and mipmaps, or over a transparent
// border, need the picture premultiplied: a filtered read then weighs each texel's colour by how
// much of it there is, so a picture's soft edge keeps its colour instead of fading towards the
// transparent black beside it (a filtered read of straight colour would darken it). Opaque texels
// pass unchanged, bit for bit. The chain divides by alpha once, where it writes the frame.
//
// As in input_prepass.frag, the raw texture is sampled with NEAREST filtering at the centre offset
// addcoord1, and the other uniforms the pass sets are not read.
uniform sampler2D tex0;
uniform vec2 addcoord1;

void main() {
  vec4 texel = texture2D(tex0, gl_TexCoord[0].st + addcoord1);
  gl_FragColor = vec4(texel.rgb * texel.a, texel.a);
}
