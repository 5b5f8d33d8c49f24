// The HDR pass's tone into "rt_3d_1": the scene's colour with the blurred
// bright pass (texture 3, laid over the same texels) added,
// opaque. The sprite's own colour is not used.
ps_4_0
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_resource_texture2d (float,float,float,float) t3
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 2
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
sample r1.xyzw, v2.xyxx, t3.xyzw, s0
mad o0.xyz, r1.xyzx, l(0.6, 0.6, 0.6, 0.0), r0.xyzx
mov o0.w, l(1.0)
ret
