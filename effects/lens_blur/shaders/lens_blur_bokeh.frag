#version 120
// Bokeh: one batch of up to sixteen samples of one ring of the iris kernel. Each enabled slot
// reads the source at its offset (a point on the iris outline at the ring's radius); the draw
// adds their sum times the ring's weight to the target, which the pass blends additively. The
// pass adds the same weight, min(samples, 16) x difractionring, to its weight total, so the
// stage divided by that total is the weighted mean of all its samples.
//
//            *   *            one ring of a five-bladed iris, samples about V pixels apart,
//        *           *        clockwise from the top; the stage draws N such rings, from
//       *      +      *       the centre (one sample) to the rim
//        *           *
//          *   *   *
//
// Slots past the ring's last sample repeat the previous offset and are disabled; they add
// nothing.
uniform sampler2D tex0;
uniform float difractionring;
uniform float enable1;
uniform float enable2;
uniform float enable3;
uniform float enable4;
uniform float enable5;
uniform float enable6;
uniform float enable7;
uniform float enable8;
uniform float enable9;
uniform float enable10;
uniform float enable11;
uniform float enable12;
uniform float enable13;
uniform float enable14;
uniform float enable15;
uniform float enable16;
uniform vec2 addcoord1;
uniform vec2 addcoord2;
uniform vec2 addcoord3;
uniform vec2 addcoord4;
uniform vec2 addcoord5;
uniform vec2 addcoord6;
uniform vec2 addcoord7;
uniform vec2 addcoord8;
uniform vec2 addcoord9;
uniform vec2 addcoord10;
uniform vec2 addcoord11;
uniform vec2 addcoord12;
uniform vec2 addcoord13;
uniform vec2 addcoord14;
uniform vec2 addcoord15;
uniform vec2 addcoord16;

vec4 Tap(vec2 offset, float enable) {
  return enable * texture2D(tex0, gl_TexCoord[0].st + offset);
}

void main() {
  vec4 sum = Tap(addcoord1, enable1) + Tap(addcoord2, enable2) + Tap(addcoord3, enable3) +
             Tap(addcoord4, enable4) + Tap(addcoord5, enable5) + Tap(addcoord6, enable6) +
             Tap(addcoord7, enable7) + Tap(addcoord8, enable8) + Tap(addcoord9, enable9) +
             Tap(addcoord10, enable10) + Tap(addcoord11, enable11) + Tap(addcoord12, enable12) +
             Tap(addcoord13, enable13) + Tap(addcoord14, enable14) + Tap(addcoord15, enable15) +
             Tap(addcoord16, enable16);
  gl_FragColor = sum * difractionring;
}
