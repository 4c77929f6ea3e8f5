#version 120
// The frame: the scene (the front run: the page's front over the incoming picture), darkened
// where the soft mask says turned-over paper lies near, under the back run (the turned-over
// paper, premultiplied) at `opacity`. tex1 and tex3 hold sums of MotionBlurSteps samples.
//
// Where no turned-over paper and no shadow reach, the pixel is the scene's mean untouched.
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
  vec3 shaded = scene.rgb * (1.0 - shadow * texture2D(tex2, st).r);
  if (back.a <= 0.0) {
    gl_FragColor = vec4(shaded, scene.a);
    return;
  }
  // Paper over the scene; the scene's colours are straight, the paper's premultiplied.
  float alpha = back.a + (1.0 - back.a) * scene.a;
  gl_FragColor = vec4((back.rgb + (1.0 - back.a) * scene.a * shaded) / alpha, alpha);
}
