// Textured 2D lists, the final copy and the meshes (shader sets 3, 9 and
// 17): texture 0 through sampler 0 times the colour. Pixel constants, one
// register:
//   x  alpha-test reference / 255, 0 while the test is off
//   y  1 under multiplicative blending (destination colour x source)
//   z  1 when drawn opaque
ps_4_0
.cbuffer PixelConstants, 16
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 3
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul r0.xyzw, r0.xyzw, v1.xyzw
// The alpha test keeps what is at least the reference.
lt r2.x, r0.w, cb0[0].x
discard_nz r2.x
// Multiplied onto the target, a transparent pixel is white.
add r1.xyz, r0.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, r0.wwww, l(1.0, 1.0, 1.0, 0.0)
add r1.xyz, r1.xyzx, -r0.xyzx
mad o0.xyz, r1.xyzx, cb0[0].yyyy, r0.xyzx
add r2.y, -r0.w, l(1.0)
mad o0.w, r2.y, cb0[0].z, r0.w
ret
