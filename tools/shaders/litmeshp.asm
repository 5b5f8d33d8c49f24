// The meshes' pixels as the game's mesh callbacks feed them: texture 0
// through sampler 0 times the colour, times the light colour by the
// vertex's share while the scene is lit, and the characters' point lights
// added to that light while any shine: each light's colour by the square
// of (1 - distance / its reach), so that its pool fades out softly at the
// reach. Constants: cb0 the render flags (x alpha-test reference / 255,
// y 1 while the scene is lit, z 1 under multiplicative blending; the
// second row's y 1 while point lights shine); cb1 the light colour; cb2
// the shadow splits (not read here); cb3 the six point lights' positions
// (w the reach), then their colours.
ps_4_0
.cbuffer RenderFlags, 32
.cbuffer LightColour, 16
.cbuffer Splits, 16
.cbuffer PointLights, 192
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.input TEXCOORD1, v3.xyzw
.input TEXCOORD2, v4.xyzw
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[2], immediateIndexed
dcl_constantbuffer cb1[1], immediateIndexed
dcl_constantbuffer cb3[12], dynamicIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xyzw
dcl_input_ps linear v4.xyzw
dcl_output o0.xyzw
dcl_temps 5
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul r0.xyzw, r0.xyzw, v1.xyzw
// The alpha test keeps what is at least the reference.
lt r2.x, r0.w, cb0[0].x
discard_nz r2.x
// Lit: the light colour by the vertex's share; else the colour as it is.
mul r1.xyz, v3.xyzx, cb1[0].xyzx
add r1.xyz, r1.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, cb0[0].yyyy, l(1.0, 1.0, 1.0, 0.0)
// The point lights, while the scene is lit and any shine.
mov r2.xyz, l(0.0, 0.0, 0.0, 0.0)
mov r4.x, l(0)
loop
ige r4.y, r4.x, l(6)
breakc_nz r4.y
add r3.xyz, cb3[r4.x + 0].xyzx, -v4.xyzx
dp3 r3.x, r3.xyzx, r3.xyzx
sqrt r3.x, r3.x
max r3.y, cb3[r4.x + 0].w, l(0.001)
div r3.x, r3.x, r3.y
add_sat r3.x, -r3.x, l(1.0)
mul r3.x, r3.x, r3.x
mad r2.xyz, cb3[r4.x + 6].xyzx, r3.xxxx, r2.xyzx
iadd r4.x, r4.x, l(1)
endloop
mul r2.xyz, r2.xyzx, cb0[1].yyyy
mad r1.xyz, r2.xyzx, cb0[0].yyyy, r1.xyzx
mul r0.xyz, r0.xyzx, r1.xyzx
// Multiplied onto the target, a transparent pixel is white.
add r1.xyz, r0.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, r0.wwww, l(1.0, 1.0, 1.0, 0.0)
add r1.xyz, r1.xyzx, -r0.xyzx
mad o0.xyz, r1.xyzx, cb0[0].zzzz, r0.xyzx
mov o0.w, r0.w
ret
