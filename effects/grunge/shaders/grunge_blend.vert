#version 120
// Zodovi's blend pass: the full-frame quad with the same texture coordinate on units 0 (clip A)
// and 1 (clip B), (0, 0) at the lower left.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_MultiTexCoord1;
  gl_Position = ftransform();
}
