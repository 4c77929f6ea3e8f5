#version 120
// Split's mesh pass with Transparent edges, per pixel: the picture (`tex0`) where the vertex
// shader points, as in split_mesh.frag (the Mirror Repeat program), but nothing outside it.
//
// A fragment whose texture coordinate falls outside the picture is discarded: it writes no depth,
// so the picture behind shows through a piece there, and nothing is added where the picture behind
// itself reads outside. Inside, a piece reads its picture no nearer to its edge than `edgeinset`
// (half a texel for the pieces, 0 for the picture behind): the last half texel would blend in the
// transparent border, and the piece, which hides the picture behind, would leave a faint
// see-through seam there. So a piece is opaque up to where the picture behind takes over.
uniform sampler2D tex0;
uniform vec2 edgeinset;

varying vec2 source;

void main() {
  if (any(lessThan(source, vec2(0.0))) || any(greaterThan(source, vec2(1.0)))) discard;
  gl_FragColor = texture2D(tex0, clamp(source, edgeinset, 1.0 - edgeinset));
}
