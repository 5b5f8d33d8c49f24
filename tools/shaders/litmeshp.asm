// The meshes' pixels as the game's mesh callbacks feed them: texture 0
// through sampler 0 times the colour, times the light colour by the
// vertex's share while the scene is lit. Constants: cb0 the render flags
// (x alpha-test reference / 255, y 1 while the scene is lit, z 1 under
// multiplicative blending); cb1 the light colour.
ps_4_0
.cbuffer RenderFlags, 32
.cbuffer LightColour, 16
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.input TEXCOORD1, v3.xyzw
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_constantbuffer cb1[1], immediateIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xyzw
dcl_output o0.xyzw
dcl_temps 3
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul r0.xyzw, r0.xyzw, v1.xyzw
// The alpha test keeps what is at least the reference.
lt r2.x, r0.w, cb0[0].x
discard_nz r2.x
// Lit: the light colour by the vertex's share; else the colour as it is.
mul r1.xyz, v3.xyzx, cb1[0].xyzx
add r1.xyz, r1.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, cb0[0].yyyy, l(1.0, 1.0, 1.0, 0.0)
mul r0.xyz, r0.xyzx, r1.xyzx
// Multiplied onto the target, a transparent pixel is white.
add r1.xyz, r0.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, r0.wwww, l(1.0, 1.0, 1.0, 0.0)
add r1.xyz, r1.xyzx, -r0.xyzx
mad o0.xyz, r1.xyzx, cb0[0].zzzz, r0.xyzx
mov o0.w, r0.w
ret
