#version 120
// Vudurad Iror's streak pass, vertex stage: the mesh pass's place along the wipe (see
// stretch_wipe_mesh.vert), for the streak band around the front.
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
  gl_Position = ftransform();
}
