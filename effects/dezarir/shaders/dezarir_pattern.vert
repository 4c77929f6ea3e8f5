#version 120
// The pattern's full-frame quad: unit 0's texture coordinate, (0, 0) at the lower left, passed
// on; the quad fills the viewport under the pass's 90-degree perspective.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
