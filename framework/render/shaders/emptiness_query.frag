#version 120
// Emptiness-query pass: alpha 1 where the texture has content (any non-zero channel), 0
// elsewhere. The pass draws with colour writes off under the alpha test GL_GREATER 0, so the
// occlusion query counts exactly the texels with content; a count of 0 means empty.
uniform sampler2D tex0;

void main() {
  vec4 texel = texture2D(tex0, gl_TexCoord[0].st);
  gl_FragColor = vec4(0.0, 0.0, 0.0, any(notEqual(texel, vec4(0.0))) ? 1.0 : 0.0);
}
