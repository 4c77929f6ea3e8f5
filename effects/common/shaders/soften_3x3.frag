#version 120
// 3 x 3 softening: each texel mixed, by `strength`, towards the binomial mean of its 3 x 3
// neighbourhood (weights 1 2 1 / 2 4 2 / 1 2 1 over 16). A neighbour outside the picture counts as
// the centre texel, so the frame's edge neither thins nor darkens. The source holds premultiplied
// colour, so the mean weighs each colour by its coverage; it is read texel for texel (nearest),
// and `texel` is one of its texels. Each texel is softened once here, for every later read of it.
//
// The result is divided by its alpha (transparent black where that is 0) and written as that
// straight colour, or, with `premultiplied` 1, multiplied by its alpha again for a pass that sums
// premultiplied colour.
uniform sampler2D tex0;
uniform vec2 texel;
uniform float strength;
uniform int premultiplied;

// The neighbour `offset` away from uv; the centre where that lies outside the picture.
vec4 Neighbour(vec2 uv, vec2 offset, vec4 centre) {
  vec2 at = uv + offset;
  if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) return centre;
  return texture2D(tex0, at);
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec4 centre = texture2D(tex0, uv);
  vec4 soft = centre;
  if (strength > 0.0) {
    // Summed column by column from the lower left, one addition at a time: float sums depend on
    // their order.
    vec2 dx = vec2(texel.x, 0.0), dy = vec2(0.0, texel.y);
    vec4 edges = vec4(0.0);
    vec4 corners = vec4(0.0);
    corners += Neighbour(uv, -dx - dy, centre);
    edges += Neighbour(uv, -dx, centre);
    corners += Neighbour(uv, dy - dx, centre);
    edges += Neighbour(uv, -dy, centre);
    edges += Neighbour(uv, dy, centre);
    corners += Neighbour(uv, dx - dy, centre);
    edges += Neighbour(uv, dx, centre);
    corners += Neighbour(uv, dx + dy, centre);
    soft = mix(centre, (4.0 * centre + 2.0 * edges + corners) / 16.0, strength);
  }
  vec4 straight = soft.a > 0.0 ? vec4(soft.rgb / soft.a, soft.a) : vec4(0.0);
  gl_FragColor = premultiplied == 1 ? vec4(straight.rgb * straight.a, straight.a) : straight;
}
