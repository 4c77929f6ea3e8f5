#version 120
// The pattern: a soft colour field of 38 blobs around the Color, in the quad's space (x across
// +-myratio, y across +-1, so that blobs are round on the displayed frame). Each blob's values
// sit in rv[11 e .. 11 e + 10]; README.md lists what each one sets.
uniform float time;      // ten times the completion: drift and flicker
uniform vec2 reposbase;  // (sin 2p, cos 2p): a unit vector that turns with the completion
uniform vec4 icolor;     // the Color
uniform float rv[418];
uniform float myratio;

const int Elements = 38;

// The blob's colour: the Color moved by `variation` (in [-0.5, 0.5] at full Hue Variation)
// towards its complement (below 0) or along the green-magenta axis (above 0). Both moves treat
// red and blue alike, so the GPU path, whose textures hold blue in red and which gets the Color
// that way, draws the same field channel for channel.
vec3 VaryHue(vec3 c, float variation) {
  vec3 complement = mix(c, vec3(1.0) - c, -2.0 * min(variation, 0.0));
  return clamp(complement + max(variation, 0.0) * vec3(-1.0, 2.0, -1.0), 0.0, 1.0);
}

void main() {
  vec2 p = vec2((gl_TexCoord[0].s * 2.0 - 1.0) * myratio, gl_TexCoord[0].t * 2.0 - 1.0);
  // A faint floor of the Color where no blob reaches.
  vec3 sum = icolor.rgb * 0.02;
  float weight = 0.02;
  for (int e = 0; e < Elements; ++e) {
    int b = e * 11;
    vec2 centre = vec2(rv[b + 2], rv[b + 3]) + reposbase * (0.25 * rv[b + 0]) +
                  vec2(rv[b + 8], rv[b + 9]) * (0.05 * time);
    float angle = rv[b + 4] + time * 0.1 * (rv[b + 1] - 0.5);
    vec2 d = p - centre;
    float ca = cos(angle), sa = sin(angle);
    vec2 r = vec2(ca * d.x + sa * d.y, (ca * d.y - sa * d.x) / (0.2 + 0.8 * rv[b + 6]));
    float radius = 0.25 + 0.75 * rv[b + 1];
    float w = exp(rv[b + 5] * 12.0 * dot(r, r) / (radius * radius));
    float flicker = 0.6 + 0.4 * sin(rv[b + 10] + time * (1.0 + rv[b + 0]));
    sum += VaryHue(icolor.rgb, rv[b + 7]) * (w * flicker);
    weight += w;
  }
  gl_FragColor = vec4(sum / weight, 1.0);
}
