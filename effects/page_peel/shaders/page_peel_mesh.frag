#version 120
// Voda Vede's page pass, per pixel. The clips arrive premultiplied by their alpha (the input
// prepass), and both runs write premultiplied colour, which the samples sum and the composite
// divides once. The front run (renderface 0) shows the clip on tex0 as it is: the page's front
// and the underlay at rest. The back run (renderface 1) shows the paper that has turned over: the
// back image, desaturated, tinted towards backcolor and lit as a glossy roll.
//
// The stretched grid reaches beyond the picture; those parts are not paper and are dropped.
uniform sampler2D tex0;
uniform float desaturate;
uniform vec3 backcolor;
uniform float backcoloramount;
uniform float renderface;
uniform float LightingEffect;

varying vec2 pageCoord;
varying float roll;

// A luma whose weights treat red and blue alike: the GPU path's textures hold the frames'
// channels in the other order.
const vec3 LumaWeights = vec3(0.25, 0.5, 0.25);
// Light from above the roll, leaning towards the uncovered side; the highlight's direction is
// halfway between it and the eye. Both in the roll's cross-section (along the peel, height).
const vec2 HalfwayDirection = vec2(-0.38268343, 0.92387953);
const float HighlightPower = 24.0;
const float HighlightStrength = 0.6;

void main() {
  if (any(lessThan(pageCoord, vec2(0.0))) || any(greaterThan(pageCoord, vec2(1.0)))) discard;
  vec4 colour = texture2D(tex0, pageCoord);
  if (renderface < 0.5) {
    gl_FragColor = colour;
    return;
  }

  // The treatment works on straight colour; the paper is written premultiplied again below.
  vec3 rgb = colour.a > 0.0 ? colour.rgb / colour.a : vec3(0.0);
  rgb = mix(rgb, vec3(dot(rgb, LumaWeights)), desaturate);
  rgb = mix(rgb, backcolor, backcoloramount);

  // The paper's outer side: facing the eye on the flap, sideways at the roll's edge.
  vec2 normal = vec2(-sin(roll), -cos(roll));
  float facing = max(normal.y, 0.0);
  // The highlight less what a flat flap would get, so that the flap itself stays unlit.
  float flatGloss = pow(HalfwayDirection.y, HighlightPower);
  float gloss = pow(max(dot(normal, HalfwayDirection), 0.0), HighlightPower);
  float highlight = max(gloss - flatGloss, 0.0) / (1.0 - flatGloss);
  rgb = rgb * mix(1.0, facing, LightingEffect) + LightingEffect * HighlightStrength * highlight;

  gl_FragColor = vec4(rgb * colour.a, colour.a);
}
