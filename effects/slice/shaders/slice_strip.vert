#version 120
// Vazud's strips (burn, mesh and step passes). Each strip is a quad of four vertices drawn as a
// triangle strip, moved along its own length by the model-view matrix:
//
//   (u-, v+) red 1, green 0 +-----+ (u+, v+) red 0, green 0
//                           |     |
//                           |     |      v: along the strip (its travel)
//                           |     |      u: across the strips
//   (u-, v-) red 1, green 1 +-----+ (u+, v-) red 0, green 1
//
// The texture coordinate is where the strip, at rest, shows the clip; moving the strip moves the
// picture with it. The colour tags the strip's corners: interpolated, red tells a fragment where
// it lies across the strip (1 on the u- cut, 0 on the u+ cut), green where along it.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
  gl_Position = ftransform();
}
