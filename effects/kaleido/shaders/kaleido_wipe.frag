#version 120
// Kaleido's wipe: clip A ahead of a straight, feathered edge, clip B behind it. The edge runs
// across the direction of `pt2` and travels along it as `time` goes from 0 to 1:
//
//        B (behind)  |/|   A (ahead)
//                    |/|  --> pt2         u = dot(p, n): the distance along n = pt2 / |pt2|
//   -reach ......... edge ......... +reach      of a frame point p (height units about the
//                    <-> feather                centre: the frame is [-r, r] x [-1, 1])
//
// The edge starts a half band and a margin before the frame's nearest corner (all A) and ends
// as far past its farthest one (all B), so both ends are exact: smoothstep gives exactly 0 or 1
// outside its band.
//
// The wiped picture is written premultiplied by its alpha: the kaleidoscope filters and sums it,
// and the resolve divides by the summed alpha, so a clip's transparency (a missing clip, the
// feathered band over it) fades it in alpha only, never towards black.
//
// Each clip may be read mirrored (s -> 1 - s where its flip's x is 1, t -> 1 - t where y is 1):
// the kaleidoscope later shows the picture mirrored where its drift starts or ends on a
// neighbouring copy, and these flips undo that for the clip shown there.
uniform float time;     // the wipe's progress, 0 to 1
uniform float myratio;  // r, the frame's display aspect ratio
uniform vec2 pt2;       // the wipe's direction, height units about the frame centre
uniform vec2 flipA;     // (0 or 1, 0 or 1)
uniform vec2 flipB;
uniform float feather;  // the band's width in height units (0.0001 to 2)
uniform sampler2D tex1; // clip B
uniform sampler2D tex0; // clip A

// Rounding in u must never leave a corner inside the band at time 0 or 1.
const float Margin = 1.0e-3;

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec2 p = vec2((2.0 * st.x - 1.0) * myratio, 2.0 * st.y - 1.0);
  vec2 n = normalize(pt2);
  float reach = abs(n.x) * myratio + abs(n.y);
  float band = 0.5 * feather;
  float travel = reach + band + Margin;
  float edge = mix(-travel, travel, time);
  float ahead = smoothstep(edge - band, edge + band, dot(p, n));
  vec4 a = texture2D(tex0, abs(flipA - st));
  vec4 b = texture2D(tex1, abs(flipB - st));
  gl_FragColor = mix(vec4(b.rgb * b.a, b.a), vec4(a.rgb * a.a, a.a), ahead);
}
