#version 120
// Plateau Wipe's resolve: the three targets of the plane passes hold the sums of MotionBlurSteps
// samples of clip A times its share (tex0), clip B times its share (tex1) and clip B's share
// alone (tex2, one float channel). The shares of one sample add up to 1, so the two means add up
// to the mean of the composited samples. The mean share s of clip B draws the wipe line as a
// soft shadow, 4 s (1 - s) FoldShadow deep: none where only one clip shows.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform float MotionBlurSteps;

const float FoldShadow = 0.2;

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec4 colour = (texture2D(tex0, st) + texture2D(tex1, st)) / MotionBlurSteps;
  float share = texture2D(tex2, st).r / MotionBlurSteps;
  colour.rgb *= 1.0 - FoldShadow * 4.0 * share * (1.0 - share);
  gl_FragColor = colour;
}
