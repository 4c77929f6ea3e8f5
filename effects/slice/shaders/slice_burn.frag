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
// A strip burns where the mesh pass shows it, its drawn-out edge pixels included: both keep the
// fragments that slice_lanes.glsl chooses, in all variants.
// The pass combines its samples by maximum: a moving strip leaves a trail of its brightest edge.
uniform sampler2D tex0;
uniform float amountoverprogress;
uniform float BurnAmount;
uniform float LineWidth;
uniform float PreLineWidth;
uniform vec4 glowcolor;
uniform vec4 highlightcolor;

#include "slice_lanes.glsl"

void main() {
  vec2 st = gl_TexCoord[0].st;
  if (!StripKeeps(st)) {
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
