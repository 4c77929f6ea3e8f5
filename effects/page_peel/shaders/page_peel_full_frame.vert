#version 120
// The full-frame quad of Voda Vede's mask, blur and composite passes: one quad in the near plane
// under a 90-degree, aspect-1 perspective covers the viewport exactly, texture coordinate (0, 0)
// at the lower left, so texture row 0 lands on target row 0.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
