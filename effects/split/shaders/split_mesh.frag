#version 120
// Split's mesh pass, per pixel: the picture (`tex0`) where the vertex shader points. The pass
// draws the pieces, then the picture behind them at the same depth, adding every motion-blur
// sample into the target; the chain's resolve divides the summed alpha by the sample count and
// the summed colour by the summed alpha. The clips arrive premultiplied by their alpha (the input
// prepass), so a read that filters in transparency keeps its colour and loses only coverage.
//
// Outside the picture the texture's wrap answers (Mirror Repeat), or, with `transparant` 1, the
// fragment is discarded: it writes no depth, so the picture behind shows through a piece there,
// and nothing is added where the picture behind itself reads outside. Inside, a piece reads its
// picture no nearer to its edge than `edgeinset` (half a texel for the pieces, 0 for the picture
// behind): the last half texel would blend in the transparent border, and the piece, which hides
// the picture behind, would leave a faint see-through seam there. So a piece is opaque up to where
// the picture behind takes over.
uniform sampler2D tex0;
uniform int transparant;
uniform vec2 edgeinset;

varying vec2 source;

void main() {
  bool outside = any(lessThan(source, vec2(0.0))) || any(greaterThan(source, vec2(1.0)));
  if (transparant == 1 && outside) discard;
  // One read, at a coordinate chosen first: llvmpipe, and GPUs whose pixels run in lockstep, pay
  // for a read in each branch of a condition they cannot tell to be the same for every pixel.
  vec2 at = transparant == 1 ? clamp(source, edgeinset, 1.0 - edgeinset) : source;
  gl_FragColor = texture2D(tex0, at);
}
