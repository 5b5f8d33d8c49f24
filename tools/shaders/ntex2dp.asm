// Untextured 2D lists (shader set 1). Pixel constants, one register:
//   x  alpha-test reference / 255, 0 while the test is off
//   y  1 under multiplicative blending (destination colour x source)
//   z  1 when drawn opaque
ps_4_0
.cbuffer PixelConstants, 16
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_input_ps linear v1.xyzw
dcl_output o0.xyzw
dcl_temps 2
// The alpha test keeps what is at least the reference.
lt r0.x, v1.w, cb0[0].x
discard_nz r0.x
// Multiplied onto the target, a transparent pixel is white: it leaves the
// target as it is.
add r1.xyz, v1.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, v1.wwww, l(1.0, 1.0, 1.0, 0.0)
add r1.xyz, r1.xyzx, -v1.xyzx
mad o0.xyz, r1.xyzx, cb0[0].yyyy, v1.xyzx
add r0.y, -v1.w, l(1.0)
mad o0.w, r0.y, cb0[0].z, v1.w
ret
