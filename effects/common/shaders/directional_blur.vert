#version 120
// The directional blur's full-frame quad: one quad in the near plane under a 90-degree, aspect-1
// perspective covers the viewport exactly, texture coordinate (0, 0) at the lower left, so each
// fragment reads the source at its own texel centre.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
