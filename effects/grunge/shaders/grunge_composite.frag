#version 120
// Zodovi's composite: the shaken picture (tex0) turned into old projected film with its blurred
// copy (tex1) and the scratch layer (tex2). In order: the picture breathes, loses detail, gets
// colour stains, a tint and a flash, then the scratch layer's marks. The picture's alpha is kept.
// Both pictures hold straight colour. The blurred copy was blurred premultiplied (weighed by its
// alpha, so transparent surroundings add no black), then softened over each texel's 3 x 3
// neighbourhood by 4 t (1 - t) and divided by its alpha (soften_3x3.frag).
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
  c = mix(c, texture2D(tex1, at).rgb, clamp(Dirt * envelope, 0.0, 1.0));

  // Colour stains: blotches where the shifted blurred copy bleeds its colour.
  float angle = 2.0 * Pi * Hash(maintimeaddition * 1.91 + 0.3);
  vec2 shift = blurDisplacement * vec2(cos(angle) / myratio, sin(angle));
  vec3 bled = texture2D(tex1, at + shift).rgb;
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
