#version 120
// Plateau Wipe's resolve: the three targets of the plane passes hold the sums of MotionBlurSteps
// samples of clip A times its share (tex0), clip B times its share (tex1) and clip B's share
// alone (tex2, one float channel). The shares of one sample add up to 1, so the two sums add up
// to the sum of the composited samples. They are premultiplied: the frame's alpha is the summed
// alpha over the count, its colour the summed colour over the summed alpha (transparent black
// where that is 0), so a transparent clip fades in alpha only, never towards black. The mean
// share s of clip B draws the wipe line as a soft shadow, 4 s (1 - s) FoldShadow deep: none where
// only one clip shows.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform float MotionBlurSteps;

const float FoldShadow = 0.2;

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec4 sum = texture2D(tex0, st) + texture2D(tex1, st);
  float share = texture2D(tex2, st).r / MotionBlurSteps;
  vec3 colour = sum.a > 0.0 ? sum.rgb / sum.a : vec3(0.0);
  colour *= 1.0 - FoldShadow * 4.0 * share * (1.0 - share);
  gl_FragColor = vec4(colour, sum.a / MotionBlurSteps);
}
