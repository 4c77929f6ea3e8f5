#version 120
// Kaleido's kaleidoscope, per vertex. The cell's fan arrives placed by the modelview (the
// sample's turn, the drift, the row and column of the cell, the row's mirror) at z = -4.
//
// Where it is drawn: the eye-space position scaled by `zoom` about the view axis, so the whole
// pattern shrinks about the frame centre and more cells show (1 at rest).
//
// What it shows: the picture read at the vertex's texture coordinate after two moves, both
// affine, so they can be made per vertex and interpolated:
//   1. a turn by `rotate` about the picture's centre (0.5, 0.5), in height units (s scaled by
//      `myratio`) so that the turn keeps shapes;
//   2. a zoom by `scale` about `texturecenter` (below 1 magnifies).
// Zoomed in, the turn shows about the inner zoom centre; at rest (scale 1, at both ends of the
// transition) it is about the picture's centre, so a whole number of half-turns leaves the
// picture exactly upright or exactly upside down, never shifted, whatever the centre.
uniform float myratio;
uniform vec2 texturecenter;
uniform float zoom;
uniform float scale;
uniform float rotate;

varying vec2 source;

void main() {
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  eye.xy *= zoom;
  gl_Position = gl_ProjectionMatrix * eye;

  vec2 aspect = vec2(myratio, 1.0);
  vec2 d = (gl_MultiTexCoord0.st - 0.5) * aspect;
  float c = cos(rotate);
  float s = sin(rotate);
  vec2 turned = vec2(c * d.x - s * d.y, s * d.x + c * d.y) / aspect + 0.5;
  source = texturecenter + (turned - texturecenter) * scale;
}
