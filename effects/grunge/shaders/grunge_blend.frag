#version 120
// Zodovi's blend pass: clip A (tex0) dissolving into clip B (tex1), as the film weaves and rolls
// in the projector's gate.
//
//   gate:  the film rolls up by vRoll frame heights (whole numbers are at rest again) and the
//          black frame line between two film frames passes through while it rolls
//   shake: the whole frame jumps by up to wiggleX / wiggleY, a new random amount every frame
//
// Coordinates that a shake pushes outside the picture read the clips' mirrored repeat.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float time;
uniform float maintimeaddition;  // seed x 23452 + time: this frame's random input
uniform float blend;             // 0 clip A .. 1 clip B
uniform float wiggleX;
uniform float vRoll;
uniform float wiggleY;

// Half the height of the frame line at the height of a roll, in frame heights.
const float FrameLine = 0.025;

float Hash(float x) {
  return fract(sin(x) * 43758.5453);
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  // The composite pass draws the same two random values to move the scratches with the film.
  vec2 shake = vec2(wiggleX * (2.0 * Hash(maintimeaddition) - 1.0),
                    wiggleY * (2.0 * Hash(maintimeaddition * 1.37 + time) - 1.0));
  float filmY = fract(uv.y + vRoll);
  vec2 at = vec2(uv.x, filmY) + shake;

  vec4 a = texture2D(tex0, at);
  vec4 b = texture2D(tex1, at);
  // The ends read one clip only, so that neither depends on the other. In between the clips mix
  // weighted by their alpha (premultiplied), and the picture is written as straight colour: a
  // clip dissolving into a transparent one (a missing clip) fades in alpha only, never to black.
  vec4 colour = a;
  if (blend >= 1.0) {
    colour = b;
  } else if (blend > 0.0) {
    vec4 sum = mix(vec4(a.rgb * a.a, a.a), vec4(b.rgb * b.a, b.a), blend);
    colour = sum.a > 0.0 ? vec4(sum.rgb / sum.a, sum.a) : vec4(0.0);
  }

  // The frame line is as tall as the roll is far from rest, up to FrameLine each side of the seam
  // where one film frame ends and the next begins.
  float rolling = clamp(abs(vRoll - floor(vRoll + 0.5)) * 8.0, 0.0, 1.0);
  float seam = min(filmY, 1.0 - filmY);
  if (seam < FrameLine * rolling) colour = vec4(0.0, 0.0, 0.0, 1.0);
  gl_FragColor = colour;
}
