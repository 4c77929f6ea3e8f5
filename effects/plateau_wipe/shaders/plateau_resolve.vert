#version 120
// Plateau Wipe's resolve: one quad that fills the viewport, texture coordinate (0, 0) at the
// lower left, so texture row 0 lands on target row 0.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
