#version 120
// Motion-blur resolve: the source holds the sum of MotionBlurSteps samples, drawn premultiplied
// by their alpha with additive blending by an effect's mesh pass; the target gets their mean as
// straight colour. Workers pass at least 1.
//
//   alpha  = summed alpha / MotionBlurSteps    (the mean coverage)
//   colour = summed colour / summed alpha      (the samples' colour, weighted by their coverage)
//
// A pixel that a picture covers in only some samples, or only partly (its soft, filtered edge),
// keeps the picture's colour and loses only coverage, instead of darkening towards the
// transparent black of the other samples. Where every sample is opaque the summed alpha is the
// sample count itself, so the colour is the plain mean. Nothing summed (an alpha sum of 0) is
// transparent black.
uniform sampler2D tex0;
uniform float MotionBlurSteps;

void main() {
  vec4 sum = texture2D(tex0, gl_TexCoord[0].st);
  vec3 colour = sum.a > 0.0 ? sum.rgb / sum.a : vec3(0.0);
  gl_FragColor = vec4(colour, sum.a / MotionBlurSteps);
}
