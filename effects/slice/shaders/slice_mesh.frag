#version 120
// The slices image: the clip shown by a strip. The clips arrive premultiplied by their alpha (the
// input prepass), and the pass adds every motion-blur sample into a float target; the motion-blur
// pass divides by the count of samples for the alpha and by the summed alpha for the colour, so a
// pixel that a strip covers in only some samples keeps its colour and loses only coverage.
//
// A strip is longer than the frame it crosses. Where its texture coordinate leaves the picture the
// clip's wrap (clamp to edge) answers with the picture's edge pixels drawn out, so that two opaque
// clips give an opaque frame at every angle; ShowsHere keeps the two clips' strips of a lane from
// adding up where they overlap. The burn pass decides alike (slice_burn.frag: keep the two in
// step).
//
// Where the cuts stand upright (Angle 0) the pass draws with two twins of this program, its text
// with defines (slice_mesh.h, SliceStripShowing): UPRIGHT_LANES, whose InOwnLane compares the
// fragment's column with the lane's (`span`, which SliceLaneColumns works out once per sample
// with InOwnLane's own steps, the row's term being 0 there) and whose ShowsHere measures along t
// only, for strips that read inside the pictures across; and UPRIGHT_LANES with OPEN_STRIP, which
// leaves ShowsHere out, for a strip whose every fragment reads inside its own picture.
uniform sampler2D tex0;

// Which strip of a lane shows at a fragment. Clip B's strip follows clip A's a travel behind, and
// at oblique angles the travel is shorter than a strip, so the two strips' quads overlap. Each
// shows its own picture where it has one; between the two pictures (the corner lanes, where A's
// picture has left before B's arrives) the nearer picture's edge pixels, drawn out by the clamped
// wrap, fill the gap, and so every lane is covered by exactly one strip. `otherstrip` leads from
// this strip to the other one at the same point: its texture coordinate (xy) and its position
// along its length (z, in the green tag: 1 at one end, 0 at the other). Near a tie both draw,
// so that rounding never leaves a hole.
// The strips are drawn a margin wider and longer than they are (slice_strip.vert), so the
// strips of neighbouring lanes overlap: a fragment is kept only by the strip of its own lane
// (`stripindex`). The fragment at window position (x, y) lies in lane floor(x lanecoord.x +
// y lanecoord.y + lanecoord.z), the frame beyond the outer cuts in the outer lanes (0 and
// lanecoord.w); worked out alike in every strip's draw, so that each fragment is kept exactly
// once. `marginshare.w` is the margin as a share of a strip's length.
uniform vec4 lanecoord;
uniform vec4 marginshare;
varying vec2 tags;  // the corner tags red (x) and green (y), run on past 0 and 1 in the margin
varying vec4 strip;  // otherstrip (xyz) and stripindex (w), from slice_strip.vert
varying vec2 span;   // the lane's columns where the cuts stand upright, from slice_strip.vert

const float Tie = 1.0e-4;

bool InOwnLane() {
#ifdef UPRIGHT_LANES
  return gl_FragCoord.x > span.x && gl_FragCoord.x < span.y;
#else
  float lane = floor(dot(gl_FragCoord.xy, lanecoord.xy) + lanecoord.z);
  return clamp(lane, 0.0, lanecoord.w) == strip.w;
#endif
}

#ifdef UPRIGHT_LANES
// How far outside the picture along t: where the chain draws this twin every fragment reads
// inside it across (s), and the distance is the same.
float OutsidePicture(vec2 st) { return abs(st.t - clamp(st.t, 0.0, 1.0)); }
#else
float OutsidePicture(vec2 st) { return length(st - clamp(st, 0.0, 1.0)); }
#endif

bool ShowsHere(vec2 st, float along) {
  float own = OutsidePicture(st);
  if (own <= 0.0) return true;
  // The other strip, drawn the margin longer at both ends, does not reach here.
  float otherAlong = along + strip.z;
  if (otherAlong <= Tie - marginshare.w || otherAlong >= 1.0 + marginshare.w - Tie) return true;
  return own <= OutsidePicture(st + strip.xy) + Tie;
}

void main() {
#ifdef OPEN_STRIP
  if (!InOwnLane()) discard;
#else
  if (!InOwnLane() || !ShowsHere(gl_TexCoord[0].st, tags.y)) discard;
#endif
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st);
}
