#version 120
// Softens the shadow mask (one channel, in red) along one direction: fifteen taps on a line
// through the pixel, weighted by a tent (8 at the centre tap, falling by 1 per tap to 1 at the
// ends, 64 in all). Two draws along each axis round the paper's hard outline into a soft shadow.
// Outside the frame the mask's clamped edge answers.
uniform sampler2D tex0;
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

float Tap(vec2 offset, float weight) {
  return texture2D(tex0, gl_TexCoord[0].st + offset).r * weight;
}

void main() {
  float sum = Tap(addcoord1, 1.0) + Tap(addcoord2, 2.0) + Tap(addcoord3, 3.0) +
              Tap(addcoord4, 4.0) + Tap(addcoord5, 5.0) + Tap(addcoord6, 6.0) +
              Tap(addcoord7, 7.0) + Tap(addcoord8, 8.0) + Tap(addcoord9, 7.0) +
              Tap(addcoord10, 6.0) + Tap(addcoord11, 5.0) + Tap(addcoord12, 4.0) +
              Tap(addcoord13, 3.0) + Tap(addcoord14, 2.0) + Tap(addcoord15, 1.0);
  gl_FragColor = vec4(sum / 64.0, 0.0, 0.0, 1.0);
}
