#version 120
// 3 x 3 filter: a binomial softening (weights 1 2 1 / 2 4 2 / 1 2 1, over 16) mixed into the
// centre texel by a strength that follows the transition, 4 p (1 - p): none at the ends, full in
// the middle. So a clip drawn through it at progress 0 or 1 arrives untouched, and the middle of
// a transition sees a picture softened by about one texel.
//
// The progress is read back from screenratio, which the pass sets to width x progress / height.
// Rounding may leave it a few units in the last place away from 0 or 1; the strength is held at
// 0 within a thousandth of either end so that the ends stay exact.
//
// A neighbour outside the picture (beyond texture coordinate 0 or 1) counts as the centre texel:
// whatever the source's wrap mode, a transparent border never thins or darkens the edge, and
// opaque pictures stay opaque.
uniform sampler2D tex0;
uniform vec2 resolution;
uniform float screenratio;
uniform vec2 addcoord1;  // (0, 0)
uniform vec2 addcoord2;  // ( dx,  dy)
uniform vec2 addcoord3;  // ( dx,   0)
uniform vec2 addcoord4;  // ( dx, -dy)
uniform vec2 addcoord5;  // (  0,  dy)
uniform vec2 addcoord6;  // (  0, -dy)
uniform vec2 addcoord7;  // (-dx,  dy)
uniform vec2 addcoord8;  // (-dx,   0)
uniform vec2 addcoord9;  // (-dx, -dy)

vec4 Neighbour(vec2 uv, vec2 offset, vec4 centre) {
  vec2 at = uv + offset;
  if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) return centre;
  return texture2D(tex0, at);
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec4 centre = texture2D(tex0, uv + addcoord1);
  float progress = screenratio * resolution.y / resolution.x;
  if (!(progress > 0.001 && progress < 0.999)) {
    gl_FragColor = centre;
    return;
  }
  vec4 edges = Neighbour(uv, addcoord3, centre) + Neighbour(uv, addcoord5, centre) +
               Neighbour(uv, addcoord6, centre) + Neighbour(uv, addcoord8, centre);
  vec4 corners = Neighbour(uv, addcoord2, centre) + Neighbour(uv, addcoord4, centre) +
                 Neighbour(uv, addcoord7, centre) + Neighbour(uv, addcoord9, centre);
  vec4 softened = (4.0 * centre + 2.0 * edges + corners) / 16.0;
  gl_FragColor = mix(centre, softened, 4.0 * progress * (1.0 - progress));
}
