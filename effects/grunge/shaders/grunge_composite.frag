#version 120
// Zodovi's composite: the shaken picture (tex0, straight colour) turned into old projected film
// with its blurred copy (tex1, premultiplied: the 3 x 3 pass weighs the picture by its alpha before
// the blurs) and the scratch layer (tex2). In order: the picture breathes, loses detail, gets
// colour stains, a tint and a flash, then the scratch layer's marks. The picture's alpha is kept.
//
// The uniforms' envelope vanishes at both ends only within rounding, so t <= 0 and t >= 1 are
// taken as at rest: the picture passes unchanged.
uniform float maintimeaddition;  // seed x 23452 + time, as in the blend pass
uniform float time;
uniform float myratio;           // frame width over height, with the pixel aspect
uniform float Dirt;              // 1 - Detail: how far the picture softens
uniform float wiggleX;
uniform float wiggleY;
uniform float flashes;
uniform float wiggleScale;       // largest zoom of the breathing
uniform float blurDisplacement;  // how far the stains are shifted
uniform float ColorGrunge;       // strength of the stains
uniform vec4 Color;              // tint colour (alpha 0)
uniform float Colorize;          // strength of the tint
uniform float vRoll;
uniform float hRoll;
uniform sampler2D tex2;
uniform sampler2D tex1;
uniform sampler2D tex0;

const float Pi = 3.14159265;

// The blurred copy at `near` where `inside`, else the centre.
vec4 Neighbour(vec2 near, bool inside, vec4 centre) {
  if (!inside) return centre;
  return texture2D(tex1, near);
}

// The blurred copy (premultiplied) at `at`, softened over its 3 x 3 neighbourhood (a binomial
// 1 2 1 / 2 4 2 / 1 2 1 over 16, mixed in by `strength`), as straight colour: the softness of the
// loss of detail and of the stains. `texel` is one texel of the copy; a neighbour outside the
// picture counts as the centre, so the frame's edge neither thins nor darkens. Lens Blur's
// softening pass softens alike (lens_blur_soften.frag).
vec3 Blurred(vec2 at, vec2 texel, float strength) {
  vec4 centre = texture2D(tex1, at);
  // Summed column by column from the lower left, one addition at a time: float sums depend on
  // their order.
  vec2 dx = vec2(texel.x, 0.0), dy = vec2(0.0, texel.y);
  vec4 edges = vec4(0.0);
  vec4 corners = vec4(0.0);
  vec2 low = at - texel, high = at + texel;
  bool xl = low.x >= 0.0 && low.x <= 1.0, xc = at.x >= 0.0 && at.x <= 1.0;
  bool xh = high.x >= 0.0 && high.x <= 1.0;
  bool yl = low.y >= 0.0 && low.y <= 1.0, yc = at.y >= 0.0 && at.y <= 1.0;
  bool yh = high.y >= 0.0 && high.y <= 1.0;
  corners += Neighbour(at + (-dx - dy), xl && yl, centre);
  edges += Neighbour(at + (-dx), xl && yc, centre);
  corners += Neighbour(at + (dy - dx), xl && yh, centre);
  edges += Neighbour(at + (-dy), xc && yl, centre);
  edges += Neighbour(at + dy, xc && yh, centre);
  corners += Neighbour(at + (dx - dy), xh && yl, centre);
  edges += Neighbour(at + dx, xh && yc, centre);
  corners += Neighbour(at + (dx + dy), xh && yh, centre);
  vec4 soft = mix(centre, (4.0 * centre + 2.0 * edges + corners) / 16.0, strength);
  return soft.a > 0.0 ? soft.rgb / soft.a : vec3(0.0);
}

float Hash(float x) {
  return fract(sin(x) * 43758.5453);
}

float Hash2(vec2 p) {
  return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

// Smooth value noise in [0, 1].
float Noise(vec2 p) {
  vec2 cell = floor(p);
  vec2 f = p - cell;
  f = f * f * (3.0 - 2.0 * f);
  float bottom = mix(Hash2(cell), Hash2(cell + vec2(1.0, 0.0)), f.x);
  float top = mix(Hash2(cell + vec2(0.0, 1.0)), Hash2(cell + vec2(1.0, 1.0)), f.x);
  return mix(bottom, top, f.y);
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));
  if (!(time > 0.0 && time < 1.0)) {
    gl_FragColor = texture2D(tex0, uv);
    return;
  }
  float envelope = sin(Pi * time);

  // Breathing: a zoom in about the centre by a random share of wiggleScale.
  vec2 at = 0.5 + (uv - 0.5) * (1.0 - wiggleScale * Hash(maintimeaddition * 0.71 + 3.1));
  vec4 picture = texture2D(tex0, at);
  vec3 c = picture.rgb;

  // Loss of detail.
  float softening = 4.0 * time * (1.0 - time);
  c = mix(c, Blurred(at, texel, softening), clamp(Dirt * envelope, 0.0, 1.0));

  // Colour stains: blotches where the shifted blurred copy bleeds its colour.
  float angle = 2.0 * Pi * Hash(maintimeaddition * 1.91 + 0.3);
  vec2 shift = blurDisplacement * vec2(cos(angle) / myratio, sin(angle));
  vec3 bled = Blurred(at + shift, texel, softening);
  vec3 chroma = bled - vec3((bled.r + bled.g + bled.b) / 3.0);
  vec2 blotchAt = vec2(at.x * myratio, at.y) * 3.0 + 50.0 * Hash(maintimeaddition + 0.9);
  c += 1.5 * ColorGrunge * smoothstep(0.45, 0.75, Noise(blotchAt)) * chroma;

  // Tint: the grey level times twice the colour; mid grey keeps it grey.
  float grey = (c.r + c.g + c.b) / 3.0;
  c = mix(c, 2.0 * grey * Color.rgb, Colorize);

  // Flashes on some frames.
  float flash = flashes * envelope * smoothstep(0.7, 1.0, Hash(maintimeaddition * 2.33 + 1.7));
  c += flash * max(vec3(1.0) - c, vec3(0.0));

  // The scratch layer moves with the film: the blend pass's roll and shake, drawn alike.
  vec2 shake = vec2(wiggleX * (2.0 * Hash(maintimeaddition) - 1.0),
                    wiggleY * (2.0 * Hash(maintimeaddition * 1.37 + time) - 1.0));
  vec2 filmAt = vec2(fract(at.x + hRoll), fract(at.y + vRoll)) + shake;
  vec4 marks = texture2D(tex2, filmAt);
  c = c * (1.0 - marks.r) + marks.g * max(vec3(1.0) - c, vec3(0.0));

  // The stains' colour deviation can push a channel below 0; no colour is darker than black, in
  // float frames as in 8-bit ones.
  gl_FragColor = vec4(max(c, vec3(0.0)), picture.a);
}
