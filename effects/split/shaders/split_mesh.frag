#version 120
// Split's mesh pass with Mirror Repeat edges, per pixel: the picture (`tex0`) where the vertex
// shader points. The pass draws the pieces, then the picture behind them at the same depth,
// adding every motion-blur sample into the target; the chain's resolve divides the summed alpha by
// the sample count and the summed colour by the summed alpha. The clips arrive premultiplied by
// their alpha (the input prepass), so a read that filters in transparency keeps its colour and
// loses only coverage.
//
// Outside the picture the texture's wrap answers with the picture mirrored at its edge, so every
// fragment is drawn. That is why this program has no `discard`: a shader that may discard is
// depth-tested only after it has run, on llvmpipe and on most GPUs, and pays for every fragment
// the picture behind loses to a piece (split_mesh_transparent.frag is the Transparent program).
uniform sampler2D tex0;

varying vec2 source;

void main() {
  gl_FragColor = texture2D(tex0, source);
}
