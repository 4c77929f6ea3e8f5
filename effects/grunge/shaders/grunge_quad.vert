#version 120
// Zodovi's scratch and composite passes: the quad and its texture coordinate on unit 0. The
// scratch pass's quad is larger than the viewport; the fragment shader knows by how much.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
