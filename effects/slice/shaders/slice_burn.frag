#version 120
// The burning edges: light along the two cuts of every strip, where the strip shows its clip.
//
//   across = |2 red - 1|: 0 on the strip's middle line, 1 on its cuts
//   band   = how far into the burning band beside a cut: 0 at PreLineWidth (= 1 - Burn Width,
//            a fraction of the half strip), 1 on the cut; Burn Width 0 burns nothing
//   heat   = band squared: the glow, fading softly into the strip
//   core   = heat ^ (1 + LineWidth): the white-hot line on the cut; LineWidth = 3 PreLineWidth,
//            so a narrow band has a thin core and a wide band a wide one
//
// The light is glowcolor x heat + highlightcolor x core, scaled by BurnAmount and by
// amountoverprogress (0 at both ends of the transition, strongest in the middle) and by the
// clip's alpha, so a transparent clip does not burn. Alpha carries the light's strongest channel.
// A strip burns where the mesh pass shows it, its drawn-out edge pixels included (ShowsHere, as
// in slice_mesh.frag: keep the two in step).
// The pass combines its samples by maximum: a moving strip leaves a trail of its brightest edge.
//
// Where the cuts stand upright the pass draws with the twins UPRIGHT_LANES and UPRIGHT_LANES with
// OPEN_STRIP, as the mesh pass does (slice_mesh.frag).
uniform sampler2D tex0;
uniform float amountoverprogress;
uniform float BurnAmount;
uniform float LineWidth;
uniform float PreLineWidth;
uniform vec4 glowcolor;
uniform vec4 highlightcolor;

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
  vec2 st = gl_TexCoord[0].st;
#ifdef OPEN_STRIP
  bool shown = InOwnLane();
#else
  bool shown = InOwnLane() && ShowsHere(st, tags.y);
#endif
  if (!shown) {
    gl_FragColor = vec4(0.0);
    return;
  }
  float across = abs(2.0 * tags.x - 1.0);
  float band = clamp((across - PreLineWidth) / max(1.0 - PreLineWidth, 1.0e-4), 0.0, 1.0);
  float heat = band * band;
  float core = pow(heat, 1.0 + LineWidth);
  float strength = BurnAmount * amountoverprogress * texture2D(tex0, st).a;
  vec3 light = (glowcolor.rgb * heat + highlightcolor.rgb * core) * strength;
  gl_FragColor = vec4(light, max(max(light.r, light.g), light.b));
}
