#version 120
// Vudurad Iror's streak pass, fragment stage: the source of the streaks. It keeps the resolved
// wipe (tex0, read at the fragment's own place) only in the band that the front is passing
// through at time timev, the middle of the motion-blur span, weighted by (1 - d / F)^2 at
// distance d from the front (F and the front exactly as in the mesh pass). The resolved wipe is
// premultiplied by its alpha, so transparent areas give no light. The workers then draw it out
// along the wipe with three directional blurs.
//
// The band lies wholly outside the view at t = 0 and t = 1, so at both ends the streak source
// is transparent black everywhere and the exposure pass adds nothing.
uniform sampler2D tex0;
uniform float timev;
uniform float feather;

varying float wipePlace;

const float BandPerFeather = 0.25;
const float FrontMargin = 0.01;

void main() {
  float band = feather * BandPerFeather;
  float reach = band + FrontMargin;
  float eased = 0.5 * timev + 0.5 * timev * timev * (3.0 - 2.0 * timev);
  float front = -reach + (1.0 + 2.0 * reach) * eased;
  float d = abs(wipePlace - front);
  if (d >= band) {
    gl_FragColor = vec4(0.0);
    return;
  }
  float k = 1.0 - d / band;
  gl_FragColor = texture2D(tex0, gl_TexCoord[0].st) * (k * k);
}
