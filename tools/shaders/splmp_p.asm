// The characters' light volumes: the light's colour over texture 0, added
// to the surfaces the volume's first pass marked, fading from the
// sphere's centre on the screen to nothing at its rim, so that the light
// reads as a soft glow. Its constants (the light in the view, the pass's
// vector, the attenuation) are not read.
ps_4_0
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.input TEXCOORD1, v3.xyzw
.input TEXCOORD2, v4.xyzw
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xyzw
dcl_input_ps linear v4.xyzw
dcl_output o0.xyzw
dcl_temps 2
// The distance from the centre in radii: 1 - it, which the blend's alpha
// takes again, so that the glow gathers round the light and fades out at
// the volume's rim.
div r1.xy, v4.xyxx, v4.wwww
add r1.xy, r1.xyxx, -v3.xyxx
mul r1.xy, r1.xyxx, v3.zwzz
dp2 r1.x, r1.xyxx, r1.xyxx
sqrt r1.x, r1.x
add_sat r1.x, -r1.x, l(1.0)
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul r0.xyzw, r0.xyzw, v1.xyzw
mul o0.xyzw, r0.xyzw, r1.xxxx
ret
