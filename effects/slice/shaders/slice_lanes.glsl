// Which fragments a strip keeps: the rule of the burn, mesh and step passes, which include this
// text after their own uniforms (the build puts it in their place, tools/KeldaShaders.cmake).
//
// The strips are drawn a margin wider and longer than they are (slice_strip.vert), so the
// strips of neighbouring lanes overlap: a fragment is kept only by the strip of its own lane
// (`stripindex`). The fragment at window position (x, y) lies in lane floor(x lanecoord.x +
// y lanecoord.y + lanecoord.z), the frame beyond the outer cuts in the outer lanes (0 and
// lanecoord.w); worked out alike in every strip's draw, so that each fragment is kept exactly
// once (InOwnLane). The step pass keeps a fragment by its lane alone.
//
// Which strip of a lane shows at a fragment (ShowsHere, for the burn and mesh passes). Clip B's
// strip follows clip A's a travel behind, and at oblique angles the travel is shorter than a
// strip, so the two strips' quads overlap. Each shows its own picture where it has one; between
// the two pictures (the corner lanes, where A's picture has left before B's arrives) the nearer
// picture's edge pixels, drawn out by the clamped wrap, fill the gap, and so every lane is
// covered by exactly one strip. `otherstrip` leads from this strip to the other one at the same
// point: its texture coordinate (xy) and its position along its length (z, in the green tag: 1 at
// one end, 0 at the other). Near a tie both draw, so that rounding never leaves a hole.
// `marginshare.w` is the margin as a share of a strip's length.
//
// Where the cuts stand upright (Angle 0) the passes draw with variants of their programs, their
// texts with defines (slice_passes.h): the upright variant, UPRIGHT_LANES, whose InOwnLane
// compares the fragment's column with the lane's (`span`, which SliceLaneColumnsFor works out
// once per sample with InOwnLane's own steps, the row's term being 0 there) and whose ShowsHere
// measures along t only, for strips that read inside the pictures across; and the whole variant,
// UPRIGHT_LANES with WHOLE_STRIP, which keeps the strip whole in its lane and leaves ShowsHere
// out, for a strip whose every fragment reads inside its own picture (SliceStripShowingFor sorts
// the strips).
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
// How far outside the picture along t: where the chain draws this variant every fragment reads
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

// Whether the burn or mesh pass's strip keeps the fragment that reads its clip at st.
bool StripKeeps(vec2 st) {
#ifdef WHOLE_STRIP
  return InOwnLane();
#else
  return InOwnLane() && ShowsHere(st, tags.y);
#endif
}
