#version 120
// The slices image: the clip shown by a strip, premultiplied by its alpha. The pass adds every
// motion-blur sample into a float target; the motion-blur pass divides by the count of samples
// for the alpha and by the summed alpha for the colour, so a pixel that a strip covers in only
// some samples keeps its colour and loses only coverage.
//
// A strip is longer than the frame it crosses; where its texture coordinate leaves the picture
// it shows nothing, so a strip that has slid away leaves no smear of edge pixels behind, and the
// strip of the other clip that follows it is seen only where it carries its own picture.
uniform sampler2D tex0;

void main() {
  vec2 st = gl_TexCoord[0].st;
  if (any(lessThan(st, vec2(0.0))) || any(greaterThan(st, vec2(1.0)))) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 clip = texture2D(tex0, st);
  gl_FragColor = vec4(clip.rgb * clip.a, clip.a);
}
