#version 120
// Directional blur: the mean of fifteen taps on a line through the pixel, weighted by a tent
// (weight 8 at the centre tap, falling by 1 per tap to 1 at both ends, 64 in all), so that a
// chain of these passes rounds a hard edge into a soft glow without ringing.
//
//      tap   1 ...  7   8   9 ... 15
//   weight   1 ...  7   8   7 ...  1      (/ 64)
//
// addcoord1 .. addcoord15 are the taps' offsets from the pixel in texture coordinates (tap 8 is
// normally the pixel itself). Outside the source the texture's wrap mode answers; the chains blur
// textures with a transparent border, so a glow fades out at the frame's edge.
//
// A zero-length line (strength 0) copies the source exactly, without the rounding of the sum.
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

vec4 Tap(vec2 offset, float weight) {
  return texture2D(tex0, gl_TexCoord[0].st + offset) * weight;
}

void main() {
  vec2 st = gl_TexCoord[0].st;
  if (addcoord1 == addcoord15) {
    gl_FragColor = texture2D(tex0, st + addcoord8);
    return;
  }
  vec4 sum = Tap(addcoord1, 1.0) + Tap(addcoord2, 2.0) + Tap(addcoord3, 3.0) +
             Tap(addcoord4, 4.0) + Tap(addcoord5, 5.0) + Tap(addcoord6, 6.0) +
             Tap(addcoord7, 7.0) + Tap(addcoord8, 8.0) + Tap(addcoord9, 7.0) +
             Tap(addcoord10, 6.0) + Tap(addcoord11, 5.0) + Tap(addcoord12, 4.0) +
             Tap(addcoord13, 3.0) + Tap(addcoord14, 2.0) + Tap(addcoord15, 1.0);
  gl_FragColor = sum / 64.0;
}
