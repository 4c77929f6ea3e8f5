#version 120
// The quad of the framework's passes, and of every effect pass that needs no more than unit 0's
// texture coordinate and the current colour, through the fixed-function transform. The
// framework's passes draw one quad in the near plane under a 90-degree perspective, which maps
// it exactly onto the viewport:
//
//   (0,1) +------+ (1,1)      texture coordinates at the corners;
//         |      |            (0,0) is the lower left, so texture row 0
//   (0,0) +------+ (1,0)      lands on target row 0 (no flip)
//
// The current colour is passed on for passes that tint with it.
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
  gl_Position = ftransform();
}
