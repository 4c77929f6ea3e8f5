#version 120
// Zizo's mesh pass, per grid point: where clip A and clip B are read for this point of the frame.
//
// The grid covers the frame exactly (ftransform), so a grid point is a point of the screen. The
// shader walks back from the screen to the pictures:
//
//   screen --tilt--> picture plane --timed motion--> stage --continuous motion--> clip A / clip B
//
// * Timed motion rises and falls with sintimev = sin(pi e): absent at both ends, strongest in the
//   middle. The picture plane is tilted by temp_plane_rot about axes through the pivot and seen
//   through a 90-degree camera (eye one half-height in front of the screen), then moved by
//   temp_position, turned by temp_angle and scaled by temp_zoom (a texture scale: below 1
//   magnifies), all about the pivot.
//
//        eye *                 the ray from the eye through the screen point meets the
//            |\                tilted plane; the hit point, in the plane's own axes, is the
//     screen +-\----           point of the picture plane shown there
//              \\  tilted plane
//
// * Continuous motion runs through the whole transition: clip A leaves with timev = e going
//   0 -> 1, clip B arrives with e - 1 going -1 -> 0. Each is moved by that fraction of `position`,
//   turned by that fraction of `rotangle` about `centerpoint`, and scaled about it by its own
//   texture scale, zoom.x for A (1 at e = 0) and zoom.y for B (1 at e = 1).
//
// Units: the tilt works in half-heights (the frame spans +-myratio by +-1), the pictures in
// heights with the aspect corrected (the frame spans myratio by 1). The pivot comes in both:
// centerpointWithoutCorrection - 0.5 is its place in normalised device units, `centerpoint` its
// place in picture units. Everything after the tilt is affine, so each clip's coordinate leaves
// here as a homogeneous (u w, v w, w) and is divided per fragment: the tilt's perspective stays
// exact across each cell.
uniform float timev;
uniform float sintimev;
uniform vec2 zoom;
uniform float temp_zoom;
uniform vec2 centerpointWithoutCorrection;
uniform vec2 centerpoint;
uniform vec2 temp_plane_rot;
uniform vec2 position;
uniform vec2 temp_position;
uniform float rotangle;
uniform float temp_angle;
uniform float myratio;

varying vec3 sourceA;  // clip A's texture coordinate, homogeneous
varying vec3 sourceB;

vec2 Rotate(vec2 p, float angle) {
  float c = cos(angle), s = sin(angle);
  return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

// A point of the stage (picture units about the centre point, weight w) as clip coordinate
// (u w, v w, w) of a clip `shift` of the way along the continuous motion, at texture scale `scale`.
vec3 ClipCoordinate(vec2 stage, float w, float shift, float scale) {
  vec2 p = stage + shift * position * w;
  p = Rotate(p, -shift * rotangle) * scale;
  p += centerpoint * w;
  return vec3((p.x - 0.5 * w) / myratio + 0.5 * w, p.y, w);
}

void main() {
  gl_Position = ftransform();

  vec2 pivot = (centerpointWithoutCorrection - 0.5) * vec2(myratio, 1.0);
  vec2 screen = gl_Vertex.xy / 4.0 - pivot;

  // The plane's rotation R = Ry(tilt.y) Rx(tilt.x), by columns; its normal is the third.
  vec2 tilt = temp_plane_rot * sintimev;
  float cx = cos(tilt.x), sx = sin(tilt.x), cy = cos(tilt.y), sy = sin(tilt.y);
  mat3 plane = mat3(vec3(cy, 0.0, -sy), vec3(sy * sx, cx, cy * sx), vec3(sy * cx, -sx, cy * cx));
  vec3 normal = plane[2];
  // Ray from the eye (0, 0, 1) along (screen, -1); the hit point, scaled by the ray's dot with
  // the normal, is linear in the screen point.
  vec3 ray = vec3(screen, -1.0);
  float along = dot(normal, ray);
  vec3 hit = vec3(0.0, 0.0, along) - normal.z * ray;
  vec3 onPlane = -(transpose(plane) * hit);  // weight -along: 1 on an untilted plane
  float w = -along;

  // Timed motion, undone in the order move, turn, scale.
  vec2 p = onPlane.xy - 2.0 * temp_position * sintimev * w;
  p = Rotate(p, -temp_angle * sintimev) * temp_zoom;
  vec2 stage = 0.5 * p;  // half-heights to heights

  sourceA = ClipCoordinate(stage, w, timev, zoom.x);
  sourceB = ClipCoordinate(stage, w, timev - 1.0, zoom.y);
}
