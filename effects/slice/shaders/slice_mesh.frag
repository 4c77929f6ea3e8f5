#version 120
// The slices image: the clip shown by a strip. The clips arrive premultiplied by their alpha (the
// input prepass), and the pass adds every motion-blur sample into a float target; the motion-blur
// pass divides by the count of samples for the alpha and by the summed alpha for the colour, so a
// pixel that a strip covers in only some samples keeps its colour and loses only coverage.
//
// A strip is longer than the frame it crosses. Where its texture coordinate leaves the picture the
// clip's wrap (clamp to edge) answers with the picture's edge pixels drawn out, so that two opaque
// clips give an opaque frame at every angle; the lanes' rule (slice_lanes.glsl, shared with the
// burn and step passes) keeps the two clips' strips of a lane from adding up where they overlap.
uniform sampler2D tex0;

#include "slice_lanes.glsl"

void main() {
  if (!StripKeeps(gl_TexCoord[0].st)) discard;
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st);
}
