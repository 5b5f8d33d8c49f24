// Textured 2D lists and the final copy to the back buffer (shader set 3):
// clip-space positions, vertex colours and texture coordinates.
vs_4_0
.input TEXCOORD, v0.xy
.input COLOR, v1.xyzw
.input POSITION, v2.xyz
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
dcl_globalFlags refactoringAllowed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
mov o0.xyz, v2.xyzx
mov o0.w, l(1.0)
mov o1.xyzw, v1.xyzw
mov o2.xy, v0.xyxx
ret
