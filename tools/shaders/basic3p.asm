// Textured 3D polygons (shader set 4): as the 2D lists' pixels, then the
// fog colour over the fog share the vertex program hands on.
ps_4_0
.cbuffer PixelConstants, 16
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.input TEXCOORD1, v3.xyzw
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xyzw
dcl_output o0.xyzw
dcl_temps 3
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul r0.xyzw, r0.xyzw, v1.xyzw
lt r2.x, r0.w, cb0[0].x
discard_nz r2.x
add r1.xyz, r0.xyzx, l(-1.0, -1.0, -1.0, 0.0)
mad r1.xyz, r1.xyzx, r0.wwww, l(1.0, 1.0, 1.0, 0.0)
add r1.xyz, r1.xyzx, -r0.xyzx
mad r1.xyz, r1.xyzx, cb0[0].yyyy, r0.xyzx
add r2.y, -r0.w, l(1.0)
mad o0.w, r2.y, cb0[0].z, r0.w
add r2.xyz, v3.xyzx, -r1.xyzx
mad o0.xyz, r2.xyzx, v3.wwww, r1.xyzx
ret
