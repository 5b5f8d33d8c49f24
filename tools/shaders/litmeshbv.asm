// Meshes with bones (shader set 9) as the game's mesh callbacks feed them,
// lit by the scene's light: each vertex and its normal moved by up to four
// bones by its weights. Constants: cb0 world, view and projection, four
// rows each (vertex x matrix); cb1 the shadow cascades' matrices (not read
// here); cb2 the material colour, then the additive colour; cb3 the bone
// matrices, four rows each, the identity after the last bone; cb4 the
// direction towards the light. Colours, the light's share and the world
// position as for the meshes without bones.
vs_4_0
.cbuffer Transforms, 192
.cbuffer Cascades, 256
.cbuffer Colours, 32
.cbuffer Bones, 16384
.cbuffer LightDirection, 16
.input POSITION, v0.xyzw
.input NORMAL, v1.xyzw
.input COLOR, v2.xyzw
.input COLOR1, v3.xyzw
.input TEXCOORD, v4.xyzw
.input BLENDWEIGHT, v5.xyzw
.input BLENDINDICES, v6.xyzw, uint
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
.output TEXCOORD1, o3.xyzw
.output TEXCOORD2, o4.xyzw
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[12], immediateIndexed
dcl_constantbuffer cb2[2], immediateIndexed
dcl_constantbuffer cb3[1024], dynamicIndexed
dcl_constantbuffer cb4[1], immediateIndexed
dcl_input v0.xyz
dcl_input v1.xyz
dcl_input v2.xyzw
dcl_input v4.xy
dcl_input v5.xyzw
dcl_input v6.xyzw
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xyzw
dcl_output o4.xyzw
dcl_temps 5
// The first row of each bone's matrix.
ishl r0.xyzw, v6.xyzw, l(2, 2, 2, 2)
// bone 1
mul r1.xyzw, v0.xxxx, cb3[r0.x + 0].xyzw
mad r1.xyzw, v0.yyyy, cb3[r0.x + 1].xyzw, r1.xyzw
mad r1.xyzw, v0.zzzz, cb3[r0.x + 2].xyzw, r1.xyzw
add r1.xyzw, r1.xyzw, cb3[r0.x + 3].xyzw
mul r2.xyzw, r1.xyzw, v5.xxxx
mul r3.xyz, v1.xxxx, cb3[r0.x + 0].xyzx
mad r3.xyz, v1.yyyy, cb3[r0.x + 1].xyzx, r3.xyzx
mad r3.xyz, v1.zzzz, cb3[r0.x + 2].xyzx, r3.xyzx
mul r4.xyz, r3.xyzx, v5.xxxx
// bone 2
mul r1.xyzw, v0.xxxx, cb3[r0.y + 0].xyzw
mad r1.xyzw, v0.yyyy, cb3[r0.y + 1].xyzw, r1.xyzw
mad r1.xyzw, v0.zzzz, cb3[r0.y + 2].xyzw, r1.xyzw
add r1.xyzw, r1.xyzw, cb3[r0.y + 3].xyzw
mad r2.xyzw, r1.xyzw, v5.yyyy, r2.xyzw
mul r3.xyz, v1.xxxx, cb3[r0.y + 0].xyzx
mad r3.xyz, v1.yyyy, cb3[r0.y + 1].xyzx, r3.xyzx
mad r3.xyz, v1.zzzz, cb3[r0.y + 2].xyzx, r3.xyzx
mad r4.xyz, r3.xyzx, v5.yyyy, r4.xyzx
// bone 3
mul r1.xyzw, v0.xxxx, cb3[r0.z + 0].xyzw
mad r1.xyzw, v0.yyyy, cb3[r0.z + 1].xyzw, r1.xyzw
mad r1.xyzw, v0.zzzz, cb3[r0.z + 2].xyzw, r1.xyzw
add r1.xyzw, r1.xyzw, cb3[r0.z + 3].xyzw
mad r2.xyzw, r1.xyzw, v5.zzzz, r2.xyzw
mul r3.xyz, v1.xxxx, cb3[r0.z + 0].xyzx
mad r3.xyz, v1.yyyy, cb3[r0.z + 1].xyzx, r3.xyzx
mad r3.xyz, v1.zzzz, cb3[r0.z + 2].xyzx, r3.xyzx
mad r4.xyz, r3.xyzx, v5.zzzz, r4.xyzx
// bone 4
mul r1.xyzw, v0.xxxx, cb3[r0.w + 0].xyzw
mad r1.xyzw, v0.yyyy, cb3[r0.w + 1].xyzw, r1.xyzw
mad r1.xyzw, v0.zzzz, cb3[r0.w + 2].xyzw, r1.xyzw
add r1.xyzw, r1.xyzw, cb3[r0.w + 3].xyzw
mad r2.xyzw, r1.xyzw, v5.wwww, r2.xyzw
mul r3.xyz, v1.xxxx, cb3[r0.w + 0].xyzx
mad r3.xyz, v1.yyyy, cb3[r0.w + 1].xyzx, r3.xyzx
mad r3.xyz, v1.zzzz, cb3[r0.w + 2].xyzx, r3.xyzx
mad r4.xyz, r3.xyzx, v5.wwww, r4.xyzx
// world
mul r0.xyzw, r2.xxxx, cb0[0].xyzw
mad r0.xyzw, r2.yyyy, cb0[1].xyzw, r0.xyzw
mad r0.xyzw, r2.zzzz, cb0[2].xyzw, r0.xyzw
mad r0.xyzw, r2.wwww, cb0[3].xyzw, r0.xyzw
// the world position for the pixels' point lights
mov o4.xyzw, r0.xyzw
// the normal in the world, and its light
mul r3.xyz, r4.xxxx, cb0[0].xyzx
mad r3.xyz, r4.yyyy, cb0[1].xyzx, r3.xyzx
mad r3.xyz, r4.zzzz, cb0[2].xyzx, r3.xyzx
dp3 r3.w, r3.xyzx, r3.xyzx
max r3.w, r3.w, l(0.000001)
rsq r3.w, r3.w
mul r3.xyz, r3.xyzx, r3.wwww
dp3 r3.x, r3.xyzx, cb4[0].xyzx
max r3.x, r3.x, l(0.0)
mad o3.xyzw, r3.xxxx, l(0.6, 0.6, 0.6, 0.0), l(0.55, 0.55, 0.55, 1.0)
// view
mul r1.xyzw, r0.xxxx, cb0[4].xyzw
mad r1.xyzw, r0.yyyy, cb0[5].xyzw, r1.xyzw
mad r1.xyzw, r0.zzzz, cb0[6].xyzw, r1.xyzw
mad r1.xyzw, r0.wwww, cb0[7].xyzw, r1.xyzw
// projection
mul r0.xyzw, r1.xxxx, cb0[8].xyzw
mad r0.xyzw, r1.yyyy, cb0[9].xyzw, r0.xyzw
mad r0.xyzw, r1.zzzz, cb0[10].xyzw, r0.xyzw
mad o0.xyzw, r1.wwww, cb0[11].xyzw, r0.xyzw
mul r1.xyzw, v2.xyzw, l(2.0, 2.0, 2.0, 1.0)
mad o1.xyzw, r1.xyzw, cb2[0].xyzw, cb2[1].xyzw
mov o2.xy, v4.xyxx
ret
