// The characters' light volumes (the sphere-lamp set): the unit sphere's
// polygon vertices placed by the light's matrix. Constants, one buffer of
// 88 bytes: the sphere's world, view and projection in one (four rows,
// vertex x matrix), the light's colour times its brightness, and a pair of
// words of the pass (not read here). For the pixels' soft edge it sends on
// the vertex's clip position, and the sphere's centre on the screen with
// the inverse of its radius there across and up (the matrix's last row is
// the centre's clip position, its first three rows the radius's reach
// along the sphere's axes).
vs_4_0
.cbuffer LightVolume, 96
.input TEXCOORD, v0.xy
.input COLOR, v1.xyzw
.input POSITION, v2.xyz
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
.output TEXCOORD1, o3.xyzw
.output TEXCOORD2, o4.xyzw
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[5], immediateIndexed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xyzw
dcl_output o4.xyzw
dcl_temps 3
mul r0.xyzw, v2.xxxx, cb0[0].xyzw
mad r0.xyzw, v2.yyyy, cb0[1].xyzw, r0.xyzw
mad r0.xyzw, v2.zzzz, cb0[2].xyzw, r0.xyzw
add r0.xyzw, r0.xyzw, cb0[3].xyzw
mov o0.xyzw, r0.xyzw
mov o4.xyzw, r0.xyzw
mul o1.xyzw, v1.xyzw, cb0[4].xyzw
mov o2.xy, v0.xyxx
// Each axis's step on the screen from the centre, times the centre's w
// squared: row.xy x w - centre.xy x row.w; their squares summed across
// and up.
mul r1.xy, cb0[0].xyxx, cb0[3].wwww
mad r1.xy, -cb0[3].xyxx, cb0[0].wwww, r1.xyxx
mul r1.xy, r1.xyxx, r1.xyxx
mul r2.xy, cb0[1].xyxx, cb0[3].wwww
mad r2.xy, -cb0[3].xyxx, cb0[1].wwww, r2.xyxx
mad r1.xy, r2.xyxx, r2.xyxx, r1.xyxx
mul r2.xy, cb0[2].xyxx, cb0[3].wwww
mad r2.xy, -cb0[3].xyxx, cb0[2].wwww, r2.xyxx
mad r1.xy, r2.xyxx, r2.xyxx, r1.xyxx
max r1.xy, r1.xyxx, l(0.000000000001, 0.000000000001, 0.0, 0.0)
rsq r1.xy, r1.xyxx
mul r2.x, cb0[3].w, cb0[3].w
mul o3.zw, r1.xxxy, r2.xxxx
div o3.xy, cb0[3].xyxx, cb0[3].wwww
ret
