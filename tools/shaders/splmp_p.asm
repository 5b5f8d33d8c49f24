// The characters' light volumes: the light's colour over texture 0, added
// to the surfaces the volume's first pass marked. Its constants (the
// light in the view, the pass's vector, the attenuation) are not read.
ps_4_0
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.output SV_Target, o0.xyzw, float, target
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 1
sample r0.xyzw, v2.xyxx, t0.xyzw, s0
mul o0.xyzw, r0.xyzw, v1.xyzw
ret
