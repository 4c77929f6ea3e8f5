#version 120
// The shadow's mask: how much turned-over paper covers each pixel, the mean over the samples of
// the back run's alpha (tex0 holds their sum). One channel, in red.
uniform sampler2D tex0;
uniform float MotionBlurSamples;

void main() {
  gl_FragColor = vec4(texture2D(tex0, gl_TexCoord[0].st).a / MotionBlurSamples, 0.0, 0.0, 1.0);
}
