// The HDR pass's blur: clip-space positions as the 2D lists' own; four
// more texture coordinates one and two steps either way along the step of
// the constants (x, y one step, z, w two steps).
vs_4_0
.cbuffer BlurStep, 16
.input TEXCOORD, v0.xy
.input COLOR, v1.xyzw
.input POSITION, v2.xyz
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
.output TEXCOORD1, o3.xyzw
.output TEXCOORD2, o4.xyzw
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xyzw
dcl_output o4.xyzw
mov o0.xyz, v2.xyzx
mov o0.w, l(1.0)
mov o1.xyzw, v1.xyzw
mov o2.xy, v0.xyxx
add o3.xy, v0.xyxx, cb0[0].xyxx
add o3.zw, v0.xxxy, -cb0[0].xxxy
add o4.xy, v0.xyxx, cb0[0].zwzz
add o4.zw, v0.xxxy, -cb0[0].xxzw
ret
