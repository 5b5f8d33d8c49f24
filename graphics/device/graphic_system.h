// The graphics system: the one object that owns the device, its immediate
// context, the swap chain, the screen targets, the command cues with their
// memory, the shader cache and sets, the render-state handlers and the locks
// of the graphics layer. It lives inside the program's global object, which
// clears it to zero before start-up, so every field is valid at zero.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/math/vector.h"
#include "core/memory/sub_alloc.h"
#include "core/sys/sema.h"
#include "graphics/cue/command_cue.h"
#include "graphics/cue/executor.h"
#include "graphics/cue/gpu_release.h"
#include "graphics/cue/render_state.h"
#include "graphics/cue/vram_buf.h"
#include "graphics/device/shader.h"
#include "platform/gpu/gpu.h"
#include "platform/window/window.h"

class CTexMgr;
class StateObjects;
struct TexRecord;
struct UserRenderTarget;

// The device layer's start-up failure code.
constexpr int32_t kGraphicsFail = static_cast<int32_t>(0x80004005u);

constexpr int32_t kDelayedTextures = 128;
constexpr int32_t kSubmitRing = 16;

struct ModelNode;
struct Mat44;
using ModelControllerHook = int (*)(ModelNode* node, uint32_t tag, uint8_t* data, const Mat44* parentWorld,
                                    const Mat44* view, void* aux, Mat44* scratch, uint8_t* scratchFlag);

struct GraphicSystem {
  // ---- set by the global initialisation before start-up ----
  int32_t vsync;            // non-zero: present with sync interval 1
  int32_t frame_rate_code;  // 1/120 s per frame: 0 unlimited, 1, 2 or 4
  uint8_t fullscreen;       // at most one of fullscreen and borderless is set
  uint8_t borderless;

  // ---- device ----
  uint32_t frame_counter;  // +1 per EndFrame, +2 per FlushCues: the clock of delayed releases
  platform::gpu::Device* device;
  platform::gpu::Context* context;
  platform::gpu::SwapChain* swap_chain;
  platform::gpu::RenderTargetView* back_buffer_view;
  // Screen targets: the two colour textures a frame is drawn into, their
  // views, and the shared depth-stencil texture and view.
  platform::gpu::Texture2D* screen_texture[2];
  platform::gpu::RenderTargetView* screen_target_view[2];
  platform::gpu::ShaderResourceView* screen_shader_view[2];
  platform::gpu::Texture2D* depth_texture;
  platform::gpu::DepthStencilView* depth_view;
  platform::gpu::Buffer* index_buffer;  // 65,535 indices 0, 1, ..., 65,534
  platform::gpu::Buffer* quad_buffer;   // the screen quad, 4 vertices of 24 bytes
  platform::gpu::SamplerState* screen_sampler;
  platform::gpu::Buffer* shared_constants;  // 256 bytes
  uint8_t shared_constant_data[264];
  uint32_t msaa_count;
  uint32_t msaa_quality;
  Sema device_sema;  // "DeviceSema": every direct use of the device or context
  Sema cs_thread_sema;  // "semaCSThread"
  Sema load_call_sema;  // "loadcallsema"

  // ---- shaders ----
  ShaderSetRecord shader_sets[kShaderSets];
  ShaderCache* shader_cache;  // "shdmgr"
  ShaderListNames listed_names;  // while the shader list is loaded
  const ShaderSet* current_program;  // the program SetShaderSet made current, or null
  // Per executor stage (vertex, hull, domain, geometry, pixel): the shader
  // the executor bound, -1 none, -2 bound by a whole shader set; then the
  // shader set last bound to the stage on its own (BindSetStage), -1 none.
  int32_t bound_shader[kExecStages];
  int32_t mesh_set[kExecStages];
  int32_t hull_points;  // control points of the hull shader bound by code 7
  // The texture record last bound per stage code (0 to 14) and register;
  // null when nothing is remembered.
  const TexRecord* bound_textures[kConstantCacheStages][kConstantCacheRegisters];

  // ---- command cues ----
  CueSet cues;
  int32_t current_cue;  // the cue being recorded, 0 or 1
  int32_t cue_state[2]; // 0 not begun, 1 open, 2 closed
  int32_t submitted[kSubmitRing];
  int32_t submit_write;
  int32_t submit_read;
  Sema draw_sema;          // "DrawSema": the submission ring's write position
  SemaEvent draw_signal;   // "DrawSignal": set at every close
  Sema sync_sema;          // "SyncSema": the cue queues
  CRMemory payload[2];     // "cuemem1" for cue 0, "cuemem2" for cue 1
  void* payload_block[2];  // the arena blocks under the payload rings
  // What recording sets: the target kind and viewport size of the drawing
  // that follows.
  int32_t target_kind;
  int32_t viewport_width, viewport_height;

  // ---- executor ----
  uint8_t in_frame;  // set by the first cue of a frame, cleared by the present
  PendingTarget pending;
  uint8_t last_primitive;  // 0xFF at start, so that the first draw sets the topology
  ConstantTable* constant_table;   // the table code 4 uploads into, or null
  ConstantTable* constant_tables;  // every table made, for the whole run
  const ShaderSet* shader_set;     // the program code 13 bound last
  // The target and states the executor bound; a state change copies the
  // description of the bound state object (which the context keeps alive).
  platform::gpu::RenderTargetView* bound_color;
  platform::gpu::DepthStencilView* bound_depth;
  platform::gpu::RasterizerState* bound_rasterizer;
  platform::gpu::DepthStencilState* bound_depth_state;
  // The state objects of every description bound so far, made on first
  // use and kept while the device lives; null before start-up.
  StateObjects* state_objects;
  uint32_t bound_stencil_ref;
  uint8_t alpha_write;  // the bound target's colour-write byte
  int32_t blend_mode;   // the blend mode last applied

  // ---- render states ----
  RenderStateHandler render_state_handlers[kRenderStates];
  RenderStateCache render_states;
  int32_t alpha_ref[2];  // the alpha-test references, 15 and 240

  // ---- buffers and releases ----
  VramBuf vram;
  GpuReleaseRing gpu_release;
  int32_t delayed_textures[kDelayedTextures];
  int32_t delayed_texture_count;

  // ---- window and frame ----
  uint8_t starting;  // set while the start-up runs its message pump
  uint8_t can_draw;
  int32_t quit;
  CTexMgr* tex_mgr;
  int32_t screen_width, screen_height;  // the render size
  int32_t screen_copy_width, screen_copy_height;
  int32_t screen_side;  // power-of-two side of the screen targets
  float ratio_x, ratio_y;  // render size / screen size
  float frame_rate;
  uint32_t frame_start_ms;
  int32_t display_frames;  // +1 per EndFrame; ages the payload rings
  uint64_t last_frame_us;
  uint64_t modal_stamp_us;  // start of a window move or size loop, 0 when none
  float AnimationClock;
  // Present pacing: the last present time and the phase of the 1/120 s steps.
  uint64_t pace_last_us;
  uint8_t pace_started;
  uint8_t pace_phase;
  int32_t back_index;       // the screen target the final blit shows
  int32_t prev_back_index;
  int32_t white_texture;
  // Cross-fade of the screen between scenes.
  int32_t crossfade_texture;  // -1 none
  float crossfade_remaining;
  float crossfade_total;
  uint8_t crossfade_capture;
  // Fog: the colour and the block mesh drawing hands to its shaders.
  float fog_color[4];
  float fog[4];  // -1 / (far - near), far, 0, density
  // What the default mesh constants hand to the shaders; the code that sets
  // them decides what they hold.
  int32_t fog_mode;        // sent as a float
  float light_color[4];    // the light block's last three words
  float shadow_rows[12];   // three rows kept by the shadow pass
  float depth_offset;      // sets 18 and 40 draw 4 x this nearer in projected depth
  uint8_t scratch[64];
  // Numbers of the next unnamed user render target ("urtg%03d") and depth
  // buffer ("urz%03d"), 0 to 999; they count on for the whole run.
  int32_t target_name_counter;
  int32_t depth_name_counter;
  uint8_t wireframe;  // non-zero: meshes and polygons are drawn as wireframe
  // Handed by effect drawing as the fog flag of each polygon it queues (0
  // or 1 per effect) and put back after the list.
  int32_t polygon_flag;
  // ---- read by the model system ----
  uint8_t skinning;  // non-zero: skinned meshes are updated and share palettes
  // Called by the model update for nodes with plug-in data; null when none.
  ModelControllerHook controller_hook;
  float model_time;  // the time of the model update running or last run
  // The eye position the visibility cells of map models are tested
  // against, and the point taken instead while the alternate view is on.
  Vec4 camera_point;
  Vec4 alt_camera_point;
  uint8_t alt_view;
  // Per visibility cell: drawn (1) or faded out (0); cells_active says the
  // flags are valid for the model being drawn.
  uint8_t visibility[64];
  uint8_t cells_active;
  // The look point a new model node turns its look joints toward.
  Vec4 look_point;

  // ---- read and written by model drawing ----
  uint8_t restricted_draw;  // non-zero: only nodes with attribute 0x1000000 draw
  // While frozen the cells are not evaluated and every layer shows in full;
  // with snap a layer appears and vanishes at once instead of fading.
  uint8_t visibility_freeze;
  uint8_t visibility_snap;
  uint8_t model_drawn;    // a node of the model being drawn reached the device
  int32_t model_nesting;  // flat draws in progress: their nodes draw no children
  uint8_t model_shade;    // m_shade of the node being drawn, for the mesh callbacks
  // What a queued draw keeps of the moment it was queued, and gives back
  // when it is flushed.
  Vec4 model_light;
  int32_t model_light_value;
  uint8_t face_order;
  // Per render group (a node's m_group): the addend-override flag (the
  // draw's override colour replaces the addend) and the flag that ends the
  // model-drawn flag after each draw of the group. All clear unless set.
  struct ModelGroupRecord {
    uint8_t addend_override;
    uint8_t ends_drawn;
  } model_groups[256];
  // Debug displays: bones and collision volumes as line figures in the
  // debug texture (-1 none), bone figures sized by debug_size.
  uint8_t debug_bones;
  uint8_t debug_collision;
  float debug_size;
  int32_t debug_texture;

  // ---- read by the game's mesh constants ----
  // The light block: three light values and the light count (with the
  // colour light_color), a word that the light upload clears, three further
  // values and a 48-byte extra block.
  float light_values[3];
  int32_t light_count;
  uint32_t light_changed;
  float light_further[3];
  float light_extra[12];

  // ---- start-up and shut-down ----
  // 1, or the failure code; a failed start-up releases what it made.
  int32_t Init(CTexMgr* tex, int32_t unused);
  int32_t Shutdown();

  // ---- window and message pump ----
  // 1 when a frame may be drawn, 0 when the program is to quit.
  int32_t PumpMessages();
  void ApplyModeChange();
  int32_t ShowGameWindow();
  bool CanDraw() const { return can_draw != 0; }

  // ---- device objects ----
  int32_t CreateSwapChain(platform::window::WindowId window, uint32_t samples, uint32_t quality);
  void ApplyMsaaSetting();
  int32_t CreateScreenTargets();
  void UpdateScreenQuad();
  void PresentScreenTarget();
  int32_t LockDevice();
  int32_t UnlockDevice();
  void FreeAfterCues(void* block);
  void ReleaseTextureAfterCues(int32_t slot);
  bool IsCrossfadeActive() const;
  // Reads the shader list and loads sets 0 to 70; sets the list does not
  // name (all of them when it is missing) have no shaders.
  void LoadShaderSets();
  // Loads the shaders of one set (0 to 70) in the order vertex, hull,
  // domain, geometry, pixel, releasing those it held: sets 0 to 8 from
  // their fixed files with layout flags 0, the others from the names of the
  // list being loaded with their layout flags and the mesh layout's.
  void LoadListedShaderSet(int32_t n);

  // ---- constant, shader and texture binding ----
  // Copies the bytes into the current cue's payload ring and records their
  // upload as size / 4 words to the register of the stage; the constant
  // cache is left alone. False when the ring is exhausted.
  bool SetConstantData(int32_t stage, int32_t reg, const void* data, uint32_t size);
  // Binds one stage (2 to 6) of the shader set for the draws that follow:
  // remembers the set for the stage, forgets the stage's texture binds so
  // that they are recorded again, and records the stage's bind.
  void BindSetStage(int32_t set, int32_t stage);
  // Makes the program current (null: none) and records its bind; the
  // texture binds of the shader stages are forgotten, so that each is
  // recorded again.
  void SetShaderSet(const ShaderSet* program);
  // Binds the texture slot at the register of the stage; a negative slot
  // binds the "white" texture.
  void SetTexture(int32_t stage, int32_t slot, int32_t reg);
  // Records the resolve of the multisampled texture into the destination;
  // both slots are read when the command runs.
  void ResolveMultisample(const int32_t* source_slot, const int32_t* destination_slot);
  void SetDepthBias(int32_t slope_scaled, int32_t bias);
  // Copies the data (at most 256 bytes) into the staging copy of the shared
  // constant buffer and records the buffer's update from it.
  void SetSharedConstants(const void* data, uint32_t size);

  // ---- command cues ----
  // Appends a command to the current cue (see CueSet::CueCommand).
  void* CueCommand(uint32_t code, uint32_t size);
  // A block of the current cue's payload ring for bulk data that a command
  // points to; alignments below 16 count as 16. Null when the ring is exhausted.
  void* AllocCuePayload(uint32_t size, uint32_t alignment);
  int32_t GetCurrentCue() const { return current_cue; }
  // Makes the cue current once a frame slot is free. 1.
  int32_t SelectCue(int32_t cue);
  // Appends the end command, submits the cue and executes it. 1.
  int32_t CloseCue(int32_t cue);
  // Executes everything submitted, then flushes the device context.
  void FlushCues();
  // Closes the frame slot and starts fresh payload pages (after the present is recorded).
  void SubmitFrame();
  // Frees the oldest frame slot in flight (part of the present).
  void RetireFrameSlot();
  // Records a render-target change: kind 0 the back buffer, 4 a user render target.
  void SetRenderTarget(int32_t kind, UserRenderTarget* target);
  // Copies the words into the payload ring and records their upload; the
  // constant cache forgets the register.
  void SetStageConstants(int32_t stage, int32_t reg, const void* words, uint32_t word_count);
  // Whether a texture bind still waiting in either cue names the view.
  bool IsTextureInCue(const platform::gpu::ShaderResourceView* view) const;
  // The test every 2D and model draw makes before it records anything.
  bool DrawMaskAllows() const;
  platform::gpu::Buffer* GetSharedConstantBuffer() const { return shared_constants; }
  uint8_t* GetSharedConstantData() { return shared_constant_data; }

  // ---- executor ----
  void ExecuteCues();
  void ApplyPendingTarget();
  // The table of the shader set, made on first use.
  ConstantTable* GetConstantTable(int32_t set_index);
  // Gives back every table with its buffers; a set's next use makes its
  // table again from the shaders it holds then.
  void FreeConstantTables();
  void ExecuteRenderState(int32_t state, int32_t value1, int32_t value2);
  int32_t EndFrame(int32_t unused);
  void ExecutePresent();
  // ---- render states ----
  // Calls the state's handler, which caches the values and records what
  // changed; states without a handler answer 1.
  int32_t SetRenderState(int32_t state, int32_t value1, int32_t value2);
  // The cached value 1 of states 0, 3, 5, 6, 9 and 11; the alpha-test
  // reference of state 2 while the test is on, else 0; -1 for other states.
  int32_t GetRenderStateValue(int32_t state) const;
  // Records the texture's bind at the register of the stage with the
  // addressing and filtering in force, unless it is bound there already.
  void BindTextureSlot(TexRecord* record, int32_t reg, int32_t stage);

  // ---- deferred release ----
  // Queues a device object for release once the frame counter has moved on.
  void PushGpuRelease(platform::gpu::Object* object);
  void FlushGpuReleases();
  // Queues a texture slot that may still be drawn; released once idle.
  void DeferTextureRelease(int32_t slot);
  void FlushTextureReleases();

  // ---- frame end ----
  // Starts a cross-fade of the screen over the given number of frames. 0.
  int32_t ScreenCrossfadeStart(int32_t frames);
  // A texture of the screen targets' size that the screen can be copied into.
  int32_t CreateScreenTexture(const char* name);
  // Records a copy of the screen (source null) or of the source slot into the slot.
  void CaptureScreen(int32_t slot, const int32_t* source);

private:
  // Makes the widest display mode the window size, with its viewport as the
  // render size; false when there is none.
  bool FitWindowToDesktop(int32_t* width, int32_t* height);
  int32_t InitCues();
  // Copies the bytes into the payload ring and records their upload as the
  // words given; false when the ring is exhausted.
  bool RecordConstants(int32_t stage, int32_t reg, const void* data, uint32_t bytes, uint32_t word_count);

  // ---- executor parts ----
  void ExecuteCommand(const ::CueCommand& command);
  void ExecuteDraw(const CueDraw& command);
  void ExecuteTextureBind(const CueTextureBind& command);
  void ExecuteConstants(const CueConstants& command);
  void ExecuteShaderBind(const CueShaderBind& command);
  void ExecuteShaderSet(const ShaderSet* set);
  void ExecuteTarget(const CueTarget& command);
  void SetPendingArea(int32_t width, int32_t height);
  void PendBackBuffer(int32_t index);
  void UpdateGivenBytes(platform::gpu::Buffer* buffer, const void* data, uint32_t bytes);
  platform::gpu::RasterizerDesc BoundRasterizerDesc() const;
  platform::gpu::DepthStencilDesc BoundDepthDesc() const;
  void BindRasterizer(const platform::gpu::RasterizerDesc& desc);
  void BindDepthState(const platform::gpu::DepthStencilDesc& desc, uint32_t stencil_ref);
  void BindBlend(const platform::gpu::BlendDesc& desc);
  template <class State, class Desc>
  State* StateObjectFor(const Desc& desc,
                        State* (StateObjects::*kept_object)(platform::gpu::Device*, const Desc&, bool*),
                        platform::gpu::Result (platform::gpu::Device::*make)(const Desc&, State**), bool* owned);
  void BuildBlend();
  void BuildStencil();
  void PacePresent();
  void ReleaseScreenTargets();
  void ReleaseEverything();
};

static_assert(std::is_trivially_default_constructible_v<GraphicSystem>);
static_assert(std::is_trivially_destructible_v<GraphicSystem>);

// The graphics system published by its start-up; null before.
GraphicSystem* GetGraphicSystem();
