#version 120
// Softening of the mix: each texel mixed, by `softening`, towards the binomial mean of its 3 x 3
// neighbourhood (weights 1 2 1 / 2 4 2 / 1 2 1 over 16), which fills the bokeh lattice's gaps in
// the middle of the transition (4 p (1 - p) of the completion, 0 near both ends). A neighbour
// outside the picture counts as the centre texel, so the frame's edge neither thins nor darkens.
// The mix (tex0) is premultiplied and read texel for texel; `texel` is one of its texels. Each
// texel of the mix was worked out once (lens_blur_highlight_mix.frag) and is read here by its
// neighbours. Zodovi's composite softens its blurred copy alike (grunge_composite.frag).
//
// The result goes to the bokeh as its straight colour (its colour over its alpha, transparent
// black where that is 0) times its alpha: the premultiplied form of the straight softened mix,
// to the last bit.
uniform sampler2D tex0;
uniform vec2 texel;
uniform float softening;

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
  if (softening > 0.0) {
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
    soft = mix(centre, (4.0 * centre + 2.0 * edges + corners) / 16.0, softening);
  }
  vec4 straight = soft.a > 0.0 ? vec4(soft.rgb / soft.a, soft.a) : vec4(0.0);
  gl_FragColor = vec4(straight.rgb * straight.a, straight.a);
}
