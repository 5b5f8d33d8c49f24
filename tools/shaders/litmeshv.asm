// Meshes without bones (shader set 17) as the game's mesh callbacks feed
// them, lit by the scene's light. Constants: cb0 world, view and
// projection, four rows each (vertex x matrix); cb1 the shadow cascades'
// matrices (not read here); cb2 the material colour, then the additive
// colour; cb3 the direction towards the light. A vertex colour of 127 is
// full strength. The light's share (0.55 facing away, 1.15 facing it) goes
// out for the pixels, which take it only while the scene is lit, with
// the vertex's world position for the characters' point lights.
vs_4_0
.cbuffer Transforms, 192
.cbuffer Cascades, 256
.cbuffer Colours, 32
.cbuffer LightDirection, 16
.input POSITION, v0.xyzw
.input NORMAL, v1.xyzw
.input COLOR, v2.xyzw
.input COLOR1, v3.xyzw
.input TEXCOORD, v4.xyzw
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
.output TEXCOORD1, o3.xyzw
.output TEXCOORD2, o4.xyzw
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[12], immediateIndexed
dcl_constantbuffer cb2[2], immediateIndexed
dcl_constantbuffer cb3[1], immediateIndexed
dcl_input v0.xyz
dcl_input v1.xyz
dcl_input v2.xyzw
dcl_input v4.xy
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xyzw
dcl_output o4.xyzw
dcl_temps 3
// world
mul r0.xyzw, v0.xxxx, cb0[0].xyzw
mad r0.xyzw, v0.yyyy, cb0[1].xyzw, r0.xyzw
mad r0.xyzw, v0.zzzz, cb0[2].xyzw, r0.xyzw
add r0.xyzw, r0.xyzw, cb0[3].xyzw
// the world position for the pixels' point lights
mov o4.xyzw, r0.xyzw
// the normal in the world, and its light
mul r2.xyz, v1.xxxx, cb0[0].xyzx
mad r2.xyz, v1.yyyy, cb0[1].xyzx, r2.xyzx
mad r2.xyz, v1.zzzz, cb0[2].xyzx, r2.xyzx
dp3 r2.w, r2.xyzx, r2.xyzx
max r2.w, r2.w, l(0.000001)
rsq r2.w, r2.w
mul r2.xyz, r2.xyzx, r2.wwww
dp3 r2.x, r2.xyzx, cb3[0].xyzx
max r2.x, r2.x, l(0.0)
mad o3.xyzw, r2.xxxx, l(0.6, 0.6, 0.6, 0.0), l(0.55, 0.55, 0.55, 1.0)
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
