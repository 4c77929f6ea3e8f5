#version 120
// The composite's quad spans +-myratio by +-1 at depth -1, which the pass's perspective of
// aspect myratio maps exactly onto the viewport. The fragment shader gets unit 0's texture
// coordinate and the point in that quad space, where the anchor, offset and turn are measured.
varying vec2 quadPoint;

void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  quadPoint = gl_Vertex.xy;
  gl_Position = ftransform();
}
