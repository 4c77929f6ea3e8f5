#version 120
// Alternate resolve: tex0 holds an additive sum of contributions whose weights add up to
// MotionBlurSteps (a mesh pass's motion-blur samples of weight 1 each, or a bokeh stage's
// weighted taps); the target gets their weighted mean, back at the level of one contribution of
// weight 1.
//
// It departs from the framework's resolve in one case only: a total weight that is not positive
// (nothing was accumulated) resolves to transparent black instead of the 0 / 0 of a plain
// division, which would write NaN into every later pass of the chain. For any positive weight
// the division is the plain one, so N equal samples resolve to the sample itself.
uniform sampler2D tex0;
uniform float MotionBlurSteps;

void main() {
  if (MotionBlurSteps > 0.0)
    gl_FragColor = texture2D(tex0, gl_TexCoord[0].st) / MotionBlurSteps;
  else
    gl_FragColor = vec4(0.0);
}
