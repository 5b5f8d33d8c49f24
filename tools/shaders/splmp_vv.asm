// The characters' light volumes (the sphere-lamp set): the unit sphere's
// polygon vertices placed by the light's matrix. Constants, one buffer of
// 88 bytes: the sphere's world, view and projection in one (four rows,
// vertex x matrix), the light's colour times its brightness, and a pair of
// words of the pass (not read here).
vs_4_0
.cbuffer LightVolume, 96
.input TEXCOORD, v0.xy
.input COLOR, v1.xyzw
.input POSITION, v2.xyz
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[5], immediateIndexed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_temps 1
mul r0.xyzw, v2.xxxx, cb0[0].xyzw
mad r0.xyzw, v2.yyyy, cb0[1].xyzw, r0.xyzw
mad r0.xyzw, v2.zzzz, cb0[2].xyzw, r0.xyzw
add o0.xyzw, r0.xyzw, cb0[3].xyzw
mul o1.xyzw, v1.xyzw, cb0[4].xyzw
mov o2.xy, v0.xyxx
ret
