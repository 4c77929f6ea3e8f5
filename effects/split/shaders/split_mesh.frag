#version 120
// Split's mesh pass, per pixel: the picture (`tex0`) where the vertex shader points. The pass
// draws the pieces, then the picture behind them at the same depth, adding every motion-blur
// sample into the target; the chain divides by the sample count.
//
// Outside the picture the texture's wrap answers (Mirror Repeat), or, with `transparant` 1, the
// fragment is discarded: it writes no depth, so the picture behind shows through a piece there,
// and nothing is added where the picture behind itself reads outside.
uniform sampler2D tex0;
uniform int transparant;

varying vec2 source;

void main() {
  bool outside = any(lessThan(source, vec2(0.0))) || any(greaterThan(source, vec2(1.0)));
  if (transparant == 1 && outside) discard;
  gl_FragColor = texture2D(tex0, source);
}
