// Untextured 2D lists (shader set 1): the list builder hands clip-space
// positions and vertex colours.
vs_4_0
.input COLOR, v0.xyzw
.input POSITION, v1.xyz
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
dcl_globalFlags refactoringAllowed
dcl_input v0.xyzw
dcl_input v1.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
mov o0.xyz, v1.xyzx
mov o0.w, l(1.0)
mov o1.xyzw, v0.xyzw
ret
