#version 120
// The full-frame quad of the blend and motion-blur passes: one quad in the near plane under a
// 90-degree, aspect-1 perspective covers the viewport, texture coordinate (0, 0) at the lower
// left. The blend pass shifts copies of it by whole pixels. The current colour is passed on.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
  gl_Position = ftransform();
}
