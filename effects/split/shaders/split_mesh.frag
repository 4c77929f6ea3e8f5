#version 120
// Split's mesh pass, per pixel: the picture (`tex0`) where the vertex shader points. The pass
// draws the pieces, then the picture behind them at the same depth, adding every motion-blur
// sample into the target; the chain's resolve divides the summed alpha by the sample count and
// the summed colour by the summed alpha. The clips arrive premultiplied by their alpha (the input
// prepass), so a read that filters in transparency keeps its colour and loses only coverage.
//
// Mirror Repeat draws with this text as it is: outside the picture the texture's wrap answers
// with the picture mirrored at its edge, so every fragment is drawn. That is why its program has
// no `discard`: a shader that may discard is depth-tested only after it has run, on llvmpipe and
// on most GPUs, and pays for every fragment the picture behind loses to a piece.
//
// Transparent draws with the variant TRANSPARENT_EDGES (split_mesh_transparent.frag in the build
// tree). A fragment whose texture coordinate falls outside the picture is discarded: it writes no
// depth, so the picture behind shows through a piece there, and nothing is added where the
// picture behind itself reads outside. Inside, a piece reads its picture no nearer to its edge
// than `edgeinset` (half a texel for the pieces, 0 for the picture behind): the last half texel
// would blend in the transparent border, and the piece, which hides the picture behind, would
// leave a faint see-through seam there. So a piece is opaque up to where the picture behind takes
// over.
uniform sampler2D tex0;
#ifdef TRANSPARENT_EDGES
uniform vec2 edgeinset;
#endif

varying vec2 source;

void main() {
#ifdef TRANSPARENT_EDGES
  if (any(lessThan(source, vec2(0.0))) || any(greaterThan(source, vec2(1.0)))) discard;
  gl_FragColor = texture2D(tex0, clamp(source, edgeinset, 1.0 - edgeinset));
#else
  gl_FragColor = texture2D(tex0, source);
#endif
}
