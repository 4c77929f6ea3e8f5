#version 120
// The frame: the scene (the front run: the page's front over the incoming picture), darkened
// where the soft mask says turned-over paper lies near, under the back run (the turned-over
// paper) at `opacity`. tex1 and tex3 hold sums of MotionBlurSteps premultiplied samples.
//
// The shadow is the paper's: a page seen at `opacity` casts `opacity` of its shadow, so a page
// that is not seen (Opacity 0) casts none. Paper over the scene is the usual "over" of
// premultiplied colours, and the frame is written as straight colour, the result's colour over
// its alpha (transparent black where nothing covers the pixel). Where no turned-over paper and no
// shadow reach, the pixel is the scene's mean untouched.
uniform sampler2D tex1;  // scene
uniform sampler2D tex2;  // soft mask, red
uniform sampler2D tex3;  // back
uniform float MotionBlurSteps;
uniform float opacity;
uniform float shadow;

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec4 scene = texture2D(tex1, st) / MotionBlurSteps;
  vec4 back = texture2D(tex3, st) / MotionBlurSteps * opacity;
  scene.rgb *= 1.0 - shadow * opacity * texture2D(tex2, st).r;
  vec4 frame = back + (1.0 - back.a) * scene;
  gl_FragColor = frame.a > 0.0 ? vec4(frame.rgb / frame.a, frame.a) : vec4(0.0);
}
