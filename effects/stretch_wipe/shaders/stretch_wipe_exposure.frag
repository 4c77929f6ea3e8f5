#version 120
// Vudurad Iror's exposure pass, the chain's last: the blurred streaks (tex1) added to the
// resolved wipe (tex0) as light, exposure / 20 of them (0 to 2 for Exposure 0 to 100; the default
// 10 gives a fifth). The float paths keep values above 1; an 8-bit output saturates. The resolved
// wipe is premultiplied; here it becomes straight colour again, its colour over its alpha. Alpha
// is the wipe's own: streaks brighten, they do not cover, so opaque clips stay opaque, and where
// nothing was drawn the frame is transparent black. Where the streaks are zero (everywhere at both
// ends of the transition) the wipe passes unchanged.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float exposure;

const float GainPerExposure = 0.05;

void main() {
  vec4 sharp = texture2D(tex0, gl_TexCoord[0].st);
  vec4 streaks = texture2D(tex1, gl_TexCoord[0].st);
  if (sharp.a <= 0.0) {
    gl_FragColor = vec4(0.0);
    return;
  }
  gl_FragColor = vec4(sharp.rgb / sharp.a + streaks.rgb * (exposure * GainPerExposure), sharp.a);
}
