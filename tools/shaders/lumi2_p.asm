// The HDR pass's blur: the middle texel and the texels one and two steps
// either way, weighted by the constants (z the middle, y one step, x two
// steps) and divided by the weights' sum.
ps_4_0
.cbuffer BlurWeights, 16
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.input TEXCOORD1, v3.xyzw
.input TEXCOORD2, v4.xyzw
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xyzw
dcl_input_ps linear v4.xyzw
dcl_output o0.xyzw
dcl_temps 3
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul r0.xyz, r0.xyzx, cb0[0].zzzz
sample r1.xyzw, v3.xyxx, t0.xyzw, s0
sample r2.xyzw, v3.zwzz, t0.xyzw, s0
add r1.xyz, r1.xyzx, r2.xyzx
mad r0.xyz, r1.xyzx, cb0[0].yyyy, r0.xyzx
sample r1.xyzw, v4.xyxx, t0.xyzw, s0
sample r2.xyzw, v4.zwzz, t0.xyzw, s0
add r1.xyz, r1.xyzx, r2.xyzx
mad r0.xyz, r1.xyzx, cb0[0].xxxx, r0.xyzx
add r1.x, cb0[0].x, cb0[0].y
add r1.x, r1.x, r1.x
add r1.x, r1.x, cb0[0].z
max r1.x, r1.x, l(0.001)
div o0.xyz, r0.xyzx, r1.xxxx
mov o0.w, l(1.0)
ret
