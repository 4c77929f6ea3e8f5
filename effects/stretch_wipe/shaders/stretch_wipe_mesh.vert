#version 120
// Vudurad Iror's mesh pass, vertex stage. The strips only carry the picture: each vertex's
// texture coordinate is its own place in the view (0 to 1 across and up), and the wipe is laid
// out per fragment, so the one cell per strip that the workers build serves every angle.
//
// Here each vertex finds its place along the wipe, a linear function of its place in the view,
// which GL therefore interpolates exactly across the strips:
//
//   P = ((s - 0.5) * myratio, t - 0.5)        the view place in display units (1 = view height)
//   w = (SinAngle, -CosAngle)                  the direction the front travels
//   L = |w.x| * myratio + |w.y|                the view's extent along w
//   wipePlace = dot(P, w) / L + 0.5            0 on the side the front starts from, 1 ahead
//
// w is the line that the workers' blur angle (Angle - 180) draws the streaks along, so the
// streaks follow the front. Angle 0 travels down the picture (towards texture row height - 1,
// the host's last row), Angle 90 from left to right.
uniform float myratio;
uniform float SinAngle;
uniform float CosAngle;

varying float wipePlace;

void main() {
  vec2 view = gl_MultiTexCoord0.st;
  vec2 w = vec2(SinAngle, -CosAngle);
  vec2 p = vec2((view.s - 0.5) * myratio, view.t - 0.5);
  float extent = abs(w.x) * myratio + abs(w.y);
  wipePlace = dot(p, w) / extent + 0.5;
  gl_TexCoord[0] = vec4(view, 0.0, 1.0);
  gl_FrontColor = gl_Color;
  gl_Position = ftransform();
}
