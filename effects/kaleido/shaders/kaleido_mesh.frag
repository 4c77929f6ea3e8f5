#version 120
// Kaleido's kaleidoscope, per fragment: the picture at the moved texture coordinate, unweighted.
// The texture repeats mirror-wise, so wedges that reach past the picture read its mirror images,
// and it is mipmapped, so the many small copies of a strong zoom-out are filtered. The picture is
// premultiplied (the wipe pass), the samples add up in the target, and the resolve divides the
// summed alpha by their count and the summed colour by the summed alpha; the vertex colours and
// the current colour are not needed.
uniform sampler2D tex0;

varying vec2 source;

void main() {
  gl_FragColor = texture2D(tex0, source);
}
