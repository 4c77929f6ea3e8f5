#version 120
// Input copy: a clip's raw upload from the device frame into the texture the chain samples.
// The raw texture is NEAREST-filtered and the quad maps texel centres onto texel centres, so
// the picture arrives unchanged, bit for bit in 32-bit float and within the half-float format
// for 16-bit frames. The wrap mode of the target (the chain's edge behaviour) only matters to
// the passes that read it later.
uniform sampler2D tex0;

void main() {
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st);
}
