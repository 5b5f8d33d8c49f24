// The HDR pass's bright pass: what of the colour lies above the threshold
// (0.7 at least). Constants: the luminance weights, then the threshold in
// the second register's x.
ps_4_0
.cbuffer BrightPass, 32
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[2], immediateIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 2
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
max r1.x, cb0[1].x, l(0.7)
add r0.xyz, r0.xyzx, -r1.xxxx
max o0.xyz, r0.xyzx, l(0.0, 0.0, 0.0, 0.0)
mov o0.w, l(1.0)
ret
