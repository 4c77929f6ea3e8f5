#version 120
// Split's mesh pass, per vertex: where a strip of the mesh is drawn and which point of the
// picture it shows there.
//
// A vertex at mesh position (8X, 8Y) covers frame offset (X, Y) (height units about the centre)
// and carries that point's frame coordinate. The strip moves by `move` along the split line's
// normal. Its picture is read through a texture coordinate that
//   * lags by `movetex` on the strip's far edge and not at all on its cut edge (the stretch):
//
//       cut edge        far edge
//          |-------------|            at rest
//               |-------------|       moved by `move`; the far edge reads `movetex` behind,
//                                     the cut edge reads what it read at rest
//
//   * is scaled by `zoom` about `centerpoint` (below 1 magnifies).
//
// The cut edge is the one on the line through the split point: its vertices lie on the line,
// the far edge's a whole strip's thickness away from it along the direction of travel.
uniform vec2 move;
uniform vec2 movetex;
uniform float zoom;
uniform vec2 centerpoint;

varying vec2 source;

// A vertex this far from the line (position units, 8 to a frame height; about a tenth of a
// pixel on a 1080-line frame) or nearer lies on it.
const float OnTheLine = 1.0e-3;

void main() {
  vec4 position = gl_Vertex;
  position.xy += move;
  gl_Position = gl_ModelViewProjectionMatrix * position;

  // The frame's aspect ratio is the projection's (gluPerspective with fovy 90): it places the
  // split point among the mesh positions.
  float ratio = gl_ProjectionMatrix[1][1] / gl_ProjectionMatrix[0][0];
  vec2 linePoint = (centerpoint - 0.5) * vec2(8.0 * ratio, 8.0);
  float along = dot(gl_Vertex.xy - linePoint, move);
  float farEdge = along > OnTheLine * length(move) ? 1.0 : 0.0;

  vec2 uv = gl_MultiTexCoord0.st - movetex * farEdge;
  source = centerpoint + (uv - centerpoint) * zoom;
}
