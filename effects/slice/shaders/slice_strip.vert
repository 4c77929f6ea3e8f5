#version 120
// Vazud's strips (burn, mesh and step passes). Each strip is a quad of four vertices drawn as a
// triangle strip, moved along its own length by the model-view matrix:
//
//   (u-, v+) red 1, green 0 +-----+ (u+, v+) red 0, green 0
//                           |     |
//                           |     |      v: along the strip (its travel)
//                           |     |      u: across the strips
//   (u-, v-) red 1, green 1 +-----+ (u+, v-) red 0, green 1
//
// The texture coordinate is where the strip, at rest, shows the clip; moving the strip moves the
// picture with it. The colour tags the strip's corners: interpolated, red tells a fragment where
// it lies across the strip (1 on the u- cut, 0 on the u+ cut), green where along it.
//
// The fragment shaders read the tags from `tags` (red, green), not from the colour, which GL
// clamps to 0 to 1: every corner is drawn a margin further out, across and along, with its
// texture coordinate and tags carried on at the same rate (past 0 and 1 there): two neighbouring
// strips then overlap instead of leaving the rounding of their cuts between them, and a jitter
// never pulls the outer strips off the frame's rim. The fragment shaders keep each fragment in
// one strip only (InOwnLane).
//
//   stripmargin  the margin across the strips (towards u+, xy) and along them (towards v+, zw),
//                in world units
//   marginshare  texture units per world unit (xy); the margin as a share of the strip's width
//                and length (zw)
//
// What the fragment shaders need of the strip being drawn comes through here, the same at every
// fragment of the strip: `otherstrip` and `stripindex` as the varying `strip` (xyz: the way from
// this strip to the lane's other one, slice_lanes.glsl; w: the strip's lane), and `lanespan` as
// `span` (the window columns of the strip's lane where the cuts stand upright). Set between two
// draws, a value of the vertex stage leaves the fragment stage's state as it was, which the
// renderer would otherwise store anew for every strip.
uniform vec4 stripmargin;
uniform vec4 marginshare;
uniform vec3 otherstrip;
uniform float stripindex;
uniform vec2 lanespan;
varying vec2 tags;
varying vec4 strip;
varying vec2 span;

void main() {
  float outAcross = gl_Color.r > 0.5 ? -1.0 : 1.0;
  float outAlong = gl_Color.g > 0.5 ? -1.0 : 1.0;
  vec2 outward = outAcross * stripmargin.xy + outAlong * stripmargin.zw;
  gl_TexCoord[0] = gl_MultiTexCoord0 + vec4(outward * marginshare.xy, 0.0, 0.0);
  tags = gl_Color.rg - vec2(outAcross * marginshare.z, outAlong * marginshare.w);
  strip = vec4(otherstrip, stripindex);
  span = lanespan;
  gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(outward, 0.0, 0.0));
}
