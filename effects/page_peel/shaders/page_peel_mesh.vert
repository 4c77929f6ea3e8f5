#version 120
// Voda Vede's page pass, per grid point: where the page lies at one sample, and which point of
// the picture it carries.
//
// The grid is 320 full-width bands of the frame at depth -16 (+-4 myratio by +-4 page units).
// Bands stay straight however the page bends, so the shader turns the grid by V_angle and
// stretches it to cover the frame again: the bands then run along the fold line and the page
// can roll up along any direction. Each point carries the picture of the frame point it covers
// when flat, so the flat page shows the clip unchanged whatever the angle.
//
// Cross-section across the bands (local y runs along the peel, height towards the eye):
//
//                ____________________________  flap: turned over, back up, height 2R
//              /
//             (   roll of radius R about (fold, R)
//              \____________________________  flat page, front up
//   uncovered  |      |
//         fold - R   fold                     -> local y
//
// The paper beyond the fold line (local y < fold) wraps around a roll of radius R lying on the
// page and, past half a turn, lies flat on top of the page at height 2R, showing its back. The
// fold line moves from below the page's lower edge (nothing lifted) to beyond its upper edge
// plus R (the whole page rolled off the frame). The rows are drawn from low y to high y, so the
// lifted paper is drawn before the flat paper it hides: with the depth test and additive
// samples, nearer paper must come first.
//
// timev runs from 0 up to 1 - r + r^2 / 2 (r = Circumference / 2), where the chain's progress
// ends; the shader divides by the same factor, so the fold line travels the whole way. At
// timev 0 the grid keeps its rest position exactly, as the underlay draw needs.
uniform float timev;
uniform float V_angle;
uniform float Circumference;  // the roll's circumference in frame heights
uniform float myratio;

varying vec2 pageCoord;  // the picture's texture coordinate at this point of the page
varying float roll;      // how far the paper has turned around the roll: 0 flat, pi turned over

const float Pi = 3.14159265;
const float PageHeight = 8.0;
// Kept between the roll and the frame at both ends of the travel, in page units.
const float Margin = 0.05;
// In normalised depth: a few steps of a 16-bit depth buffer at the page's depth.
const float DepthBias = 1.0e-4;

void main() {
  if (timev <= 0.0) {
    pageCoord = gl_MultiTexCoord0.st;
    roll = 0.0;
    gl_Position = ftransform();
    return;
  }

  float c = cos(V_angle), s = sin(V_angle);
  mat2 turn = mat2(c, s, -s, c);
  // Half the frame's extent along the turned grid's axes: the stretch that makes it cover.
  vec2 extent = 0.5 * PageHeight * vec2(abs(c) * myratio + abs(s), abs(s) * myratio + abs(c));
  vec2 local = gl_Vertex.xy / vec2(0.5 * PageHeight * myratio, 0.5 * PageHeight) * extent;
  vec2 atRest = turn * local;
  pageCoord = vec2(atRest.x / (PageHeight * myratio), atRest.y / PageHeight) + 0.5;

  float r = 0.5 * Circumference;
  float radius = Circumference * PageHeight / (2.0 * Pi);
  float travel = clamp(timev / (1.0 - r + 0.5 * r * r), 0.0, 1.0);
  float fold = -extent.y - Margin + travel * (2.0 * extent.y + radius + 2.0 * Margin);

  float wrapped = fold - local.y;  // paper beyond the fold line, along the page
  float y = local.y;
  float height = 0.0;
  roll = 0.0;
  if (wrapped > 0.0) {
    if (wrapped < Pi * radius) {
      roll = wrapped / radius;
      y = fold - radius * sin(roll);
      height = radius * (1.0 - cos(roll));
    } else {
      roll = Pi;
      y = fold + (wrapped - Pi * radius);
      height = 2.0 * radius;
    }
  }
  // The model-view scales x and y by 4 but not z: the roll is four times flatter in depth than
  // across, which keeps the perspective of the lifted paper gentle even for the largest roll.
  gl_Position = gl_ModelViewProjectionMatrix * vec4(turn * vec2(local.x, y),
                                                    gl_Vertex.z + height, 1.0);
  // The underlay lies at the flat page's depth, and where a band climbs from the page onto the
  // roll the interpolated depth can round to just beyond it: a page off its rest position is
  // moved a little nearer in depth only, so the underlay never shows through paper.
  gl_Position.z -= DepthBias * gl_Position.w;
}
