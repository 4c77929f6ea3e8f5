#version 120
// Content-bounds pass: marks the texels that hold content, for the bounding box that the pass
// finds in the mask it reads back. Content is any non-zero channel, whatever the channel order
// of the path. The mask is a one-channel 8-bit texture: red 1 where there is content, 0
// elsewhere. Alpha carries the same value, so that the alpha test the pass enables without
// setting a function keeps the same texels under the default GL_ALWAYS and under GL_GREATER 0.
uniform sampler2D tex0;

void main() {
  vec4 texel = texture2D(tex0, gl_TexCoord[0].st);
  float content = any(notEqual(texel, vec4(0.0))) ? 1.0 : 0.0;
  gl_FragColor = vec4(content, 0.0, 0.0, content);
}
