#version 120
// Copy pass: the source texel under each target texel. The last pass of every GPU-path chain.
uniform sampler2D tex0;

void main() {
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st);
}
