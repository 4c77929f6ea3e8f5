#version 120
// Zodovi's scratch layer: what the film's damage adds to the frame, as two amounts per texel.
//   red:   how much a mark darkens (dirt specks, dark scratches, worn edges, grime)
//   green: how much a mark brightens (white scratches and dust)
// Every mark is scaled by sintime, the envelope that is 0 at both ends of the transition.
//
// The quad spans five times the viewport, so the viewport sees texture coordinates 0.3 to 0.7:
//
//   (0,0) +-------------------+
//         |    0.3    0.7     |     uv = (st - 0.3) / 0.4 brings the
//         |     +------+      |     viewport back to frame coordinates
//         |     | view |      |     0 .. 1
//         |     +------+      |
//         +-------------------+ (1,1)
uniform float time;
uniform float Scratches;     // 0 .. 4: how many scratches
uniform float ScratchEdges;  // wear along the left and right edges
uniform float Dirt;          // 0 (most specks) .. 0.475 (none)
uniform float DirtyEdges;    // grime from the edges in
uniform float ph0;           // ph0 .. ph5: this frame's random values in [0, 1)
uniform float ph1;
uniform float ph2;
uniform float ph3;
uniform float ph4;
uniform float ph5;
uniform float sintime;
uniform float screenratio;   // frame width over height, with the pixel aspect
uniform vec2 maincurtains;   // extra darkening of the left-right and top-bottom edges
uniform vec2 center;         // the light's hot spot, inside the middle half of the frame
uniform float freklesize;    // speck size in grid cells; its magnitude counts, at least 1
uniform float maintimeaddition;  // the seed's own random input, the same on every frame

// Speck grid cell at size 1, in frame heights, and the share of cells with a speck at most dirt.
const float SpeckCell = 0.012;
const float SpeckShare = 0.006;

float Hash(float x) {
  return fract(sin(x) * 43758.5453);
}

float Hash2(vec2 p) {
  return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

// Scratch i at its seed's place across the frame, moved a little this frame by `jitter`: a thin
// vertical line over part of the frame height, flickering along its length.
float Scratch(vec2 uv, float i, float jitter) {
  float seed = maintimeaddition + i * 17.13;
  float position = 0.05 + 0.9 * Hash(seed) + (jitter - 0.5) * 0.02;
  float halfWidth = 0.0015 + 0.002 * Hash(seed + 3.1);
  float across = 1.0 - smoothstep(halfWidth * 0.5, halfWidth, abs(uv.x - position) * screenratio);
  float start = 0.6 * Hash(seed + 5.7 + jitter);
  float end = start + 0.4 + 0.6 * Hash(seed + 7.3);
  float along = smoothstep(start, start + 0.05, uv.y) * (1.0 - smoothstep(end - 0.05, end, uv.y));
  float flicker = 0.55 + 0.45 * Hash2(vec2(floor(uv.y * 90.0), seed + time));
  return across * along * flicker;
}

void main() {
  vec2 uv = (gl_TexCoord[0].st - 0.3) / 0.4;
  float dark = 0.0;
  float bright = 0.0;

  float jitters[4];
  jitters[0] = ph0;
  jitters[1] = ph1;
  jitters[2] = ph2;
  jitters[3] = ph3;
  for (int i = 0; i < 4; ++i) {
    float amount = clamp(Scratches - float(i), 0.0, 1.0);
    if (amount <= 0.0) break;
    float mark = amount * Scratch(uv, float(i), jitters[i]);
    if (Hash(maintimeaddition + float(i) * 5.31) < 0.6) bright += mark; else dark += mark;
  }

  // Dust and dirt: at most one speck per grid cell, a new pattern every frame.
  float size = max(abs(freklesize), 1.0);
  vec2 grid = vec2(uv.x * screenratio, uv.y) / (SpeckCell * size);
  vec2 cell = floor(grid);
  float density = clamp((0.475 - Dirt) / 0.475, 0.0, 1.0);
  float chance = Hash2(cell + vec2(ph4, ph5) * 97.0 + maintimeaddition);
  if (chance > 1.0 - SpeckShare * density) {
    vec2 middle = vec2(0.25) + 0.5 * vec2(Hash2(cell + 1.7 + ph4), Hash2(cell + 4.3 + ph5));
    float radius = 0.15 + 0.3 * Hash2(cell + 9.1);
    float speck = 1.0 - smoothstep(radius * 0.6, radius, length(grid - cell - middle));
    if (Hash2(cell + 2.9 + ph4) < 0.7) dark += speck; else bright += speck;
  }

  // Wear along the left and right edges, in streaks.
  float edge = min(uv.x, 1.0 - uv.x) * screenratio;
  dark += 0.5 * ScratchEdges * (1.0 - smoothstep(0.0, 0.08, edge)) *
          (0.4 + 0.6 * Hash2(vec2(floor(uv.y * 70.0), ph2)));

  // Grime from the edges towards the light's hot spot, heavier on frames with curtains.
  vec2 fromCentre = (uv - center) * vec2(screenratio, 1.0);
  float grime = smoothstep(0.3, 1.1, length(fromCentre));
  float curtainX = maincurtains.x * smoothstep(0.3, 0.5, abs(uv.x - 0.5));
  float curtainY = maincurtains.y * smoothstep(0.3, 0.5, abs(uv.y - 0.5));
  dark += 0.5 * DirtyEdges * (grime + 0.5 * (curtainX + curtainY));

  gl_FragColor = vec4(clamp(dark, 0.0, 1.0) * sintime, clamp(bright, 0.0, 1.0) * sintime, 0.0, 1.0);
}
