#version 120
// 3 x 3 filter: the shared passes' premultiplying stage. Each target texel is the source's centre
// texel with its colour multiplied by its alpha; the eight neighbours weigh nothing, so a picture
// passes unchanged at every completion (an opaque one bit for bit), and a chain that draws its
// clips through it on one path shows the same picture as the other path's plain upload.
//
// What comes after it sums or filters colour (blurs, bokeh, linear and mipmapped reads); weighted
// by alpha, a transparent neighbour or border adds no black, so soft edges keep their colour. The
// chain divides by alpha once, where it writes the frame. The pass sets `resolution`, the nine
// offsets and `screenratio` (width x completion / height); this filter reads only the centre
// offset, addcoord1 = (0, 0). The chains that soften their picture in the transition's middle
// draw that softening in passes of their own.
uniform sampler2D tex0;
uniform vec2 addcoord1;

void main() {
  vec4 centre = texture2D(tex0, gl_TexCoord[0].st + addcoord1);
  gl_FragColor = vec4(centre.rgb * centre.a, centre.a);
}
