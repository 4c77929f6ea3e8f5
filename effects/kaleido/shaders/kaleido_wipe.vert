#version 120
// Kaleido's wipe, per vertex: the one full-frame quad of the pass, drawn in the near plane under
// a 90-degree perspective, so that texture coordinate (0, 0) lands on the target's lower left
// and texture row 0 on target row 0 (no flip).
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
