// The HDR pass's reduction to half size (shader set of "downs_p.shd"): the
// scene's colour, opaque. The sprite's own colour is not used.
ps_4_0
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 1
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mov o0.xyz, r0.xyzx
mov o0.w, l(1.0)
ret
