#version 120
// The result: the slices image's mean over its samples, with the glow layer added as light.
//
//   tex0  the slices, premultiplied, summed over MotionBlurSteps samples
//   tex1  the glow: light in each colour channel, its strongest channel in alpha
//
// The slices' alpha is their summed alpha over the count; their colour is the summed colour
// over the summed alpha (straight colour again, without the dark fringe a plain mean would give
// where a strip covers a pixel in only some samples). The glow is added as light over them and
// lends its own strength as alpha where the slices are transparent. Where there is no glow (at
// both ends of the transition) the slices pass as they are.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float MotionBlurSteps;

void main() {
  vec4 sum = texture2D(tex0, gl_TexCoord[0].st);
  vec3 light = texture2D(tex1, gl_TexCoord[0].st).rgb;
  // Strips that meet on a seam may both cover a pixel: coverage stops at 1.
  float alpha = min(sum.a / MotionBlurSteps, 1.0);
  vec3 colour = sum.a > 0.0 ? sum.rgb / sum.a : vec3(0.0);
  float glow = max(max(light.r, light.g), light.b);
  if (glow <= 0.0) {
    gl_FragColor = vec4(colour, alpha);
    return;
  }
  float lit = alpha + min(glow, 1.0) * (1.0 - alpha);
  gl_FragColor = vec4((colour * alpha + light) / lit, lit);
}
