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
// along its length (z, in the vertex colour's green: 1 at one end, 0 at the other). Near a tie
// both draw, so that rounding never leaves a hole.
uniform vec3 otherstrip;

const float Tie = 1.0e-4;

float OutsidePicture(vec2 st) { return length(st - clamp(st, 0.0, 1.0)); }

bool ShowsHere(vec2 st, float along) {
  float own = OutsidePicture(st);
  if (own <= 0.0) return true;
  float otherAlong = along + otherstrip.z;
  if (otherAlong <= Tie || otherAlong >= 1.0 - Tie) return true;  // the other does not reach here
  return own <= OutsidePicture(st + otherstrip.xy) + Tie;
}

void main() {
  vec2 st = gl_TexCoord[0].st;
  if (!ShowsHere(st, gl_Color.g)) {
    gl_FragColor = vec4(0.0);
    return;
  }
  float across = abs(2.0 * gl_Color.r - 1.0);
  float band = clamp((across - PreLineWidth) / max(1.0 - PreLineWidth, 1.0e-4), 0.0, 1.0);
  float heat = band * band;
  float core = pow(heat, 1.0 + LineWidth);
  float strength = BurnAmount * amountoverprogress * texture2D(tex0, st).a;
  vec3 light = (glowcolor.rgb * heat + highlightcolor.rgb * core) * strength;
  gl_FragColor = vec4(light, max(max(light.r, light.g), light.b));
}
