#version 120
// Motion-blur resolve: the source holds the sum of MotionBlurSteps samples, drawn with additive
// blending by an effect's mesh pass; the target gets their mean. Workers pass at least 1.
uniform sampler2D tex0;
uniform float MotionBlurSteps;

void main() {
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st) / MotionBlurSteps;
}
