#version 120
// Zizo's mesh pass, per pixel: clip A (tex1) and clip B (tex0) read where the grid points say,
// crossfaded by `dissolve`. The pass adds every motion-blur sample into the target; the chain's
// resolve divides the summed alpha by the sample count and the summed colour by the summed alpha.
//
// The clips arrive premultiplied by their alpha (the input prepass), so their filtered, mipmapped
// reads, the crossfade and the sum all weigh colour by coverage: where a clip's picture ends in
// the transparent border, its edge keeps its colour and fades in alpha only.
//
// Outside a clip's picture the textures' wrap mode answers (repeat, mirror, edge pixels or a
// transparent border). With `checkerboard` 1 the textures repeat, but what lies outside the
// picture shows a grey checkerboard instead: squares of an eighth of the height, aspect-corrected,
// anchored on the picture's corner, box-filtered by their footprint so that a far-away (tiny)
// checkerboard fades to its mean grey instead of flickering.
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float dissolve;
uniform float checkerboard;
uniform float myratio;

varying vec3 sourceA;
varying vec3 sourceB;

const float CheckerDark = 0.35;
const float CheckerLight = 0.65;

// Past the horizon of a strongly tilted plane the weight drops to zero and below: those pixels
// read the clip from very far away instead.
vec2 Project(vec3 source) { return source.xy / max(source.z, 1.0e-4); }

// Share of light squares over the pixel's footprint, in [0, 1].
float Checker(vec2 uv) {
  vec2 g = vec2(uv.x * myratio, uv.y) * 8.0;
  vec2 width = max(fwidth(g), vec2(1.0e-4));
  vec2 i = 2.0 * (abs(fract((g - 0.5 * width) * 0.5) - 0.5) -
                  abs(fract((g + 0.5 * width) * 0.5) - 0.5)) / width;
  return 0.5 + 0.5 * i.x * i.y;
}

vec4 Read(sampler2D clip, vec3 source) {
  vec2 uv = Project(source);
  vec4 colour = texture2D(clip, uv);
  if (checkerboard > 0.5) {
    // Evaluated for every pixel so that the footprint's derivatives exist everywhere.
    vec4 board = vec4(vec3(mix(CheckerDark, CheckerLight, Checker(uv))), 1.0);
    bool outside = any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)));
    if (outside) colour = board;
  }
  return colour;
}

void main() {
  // The ends read one clip only: exactly clip A before the window, exactly clip B after it.
  if (dissolve <= 0.0)
    gl_FragColor = Read(tex1, sourceA);
  else if (dissolve >= 1.0)
    gl_FragColor = Read(tex0, sourceB);
  else
    gl_FragColor = mix(Read(tex1, sourceA), Read(tex0, sourceB), dissolve);
}
