// Textured 3D polygons (shader set 4). Constants:
//   cb0  world, view and projection, four rows each (vertex x matrix)
//   cb1  the colour, then the additive colour
//   cb2  two floats the polygon draws hand on (unused here)
//   cb3  the fog block: -1 / (far - near), far, density, 1 with fog on;
//        then the fog colour's red, green and blue
// The fog share (what the fog colour covers) goes out with the fog colour.
vs_4_0
.cbuffer Transforms, 192
.cbuffer Colours, 32
.cbuffer Params, 16
.cbuffer Fog, 32
.input TEXCOORD, v0.xy
.input COLOR, v1.xyzw
.input POSITION, v2.xyz
.output SV_Position, o0.xyzw, float, position
.output COLOR, o1.xyzw
.output TEXCOORD, o2.xy
.output TEXCOORD1, o3.xyzw
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[12], immediateIndexed
dcl_constantbuffer cb1[2], immediateIndexed
dcl_constantbuffer cb3[2], immediateIndexed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_output o2.xy
dcl_output o3.xyzw
dcl_temps 2
// world
mul r0.xyzw, v2.xxxx, cb0[0].xyzw
mad r0.xyzw, v2.yyyy, cb0[1].xyzw, r0.xyzw
mad r0.xyzw, v2.zzzz, cb0[2].xyzw, r0.xyzw
add r0.xyzw, r0.xyzw, cb0[3].xyzw
// view
mul r1.xyzw, r0.xxxx, cb0[4].xyzw
mad r1.xyzw, r0.yyyy, cb0[5].xyzw, r1.xyzw
mad r1.xyzw, r0.zzzz, cb0[6].xyzw, r1.xyzw
mad r1.xyzw, r0.wwww, cb0[7].xyzw, r1.xyzw
// Linear fog over the view depth: (far - depth) / (far - near) of the
// colour stays.
add r0.x, r1.z, -cb3[0].y
mul_sat r0.x, r0.x, cb3[0].x
add r0.x, -r0.x, l(1.0)
mul o3.w, r0.x, cb3[0].w
mov o3.xyz, cb3[1].xyzx
// projection
mul r0.xyzw, r1.xxxx, cb0[8].xyzw
mad r0.xyzw, r1.yyyy, cb0[9].xyzw, r0.xyzw
mad r0.xyzw, r1.zzzz, cb0[10].xyzw, r0.xyzw
mad o0.xyzw, r1.wwww, cb0[11].xyzw, r0.xyzw
mad o1.xyzw, v1.xyzw, cb1[0].xyzw, cb1[1].xyzw
mov o2.xy, v0.xyxx
ret
