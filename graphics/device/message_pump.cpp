// The frame's message pump and the deferred switch of window size, window
// mode and multisampling that it carries out between frames.
#include "core/sys/time.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "platform/os.h"

namespace win = platform::window;
namespace gpu = platform::gpu;

namespace {

// Payload-ring memory stays valid for this many frames after it was taken.
constexpr int32_t kPayloadFrames = 3;

}  // namespace

// Returns 1 when a frame may be drawn and 0 once a quit event has come. Until then it loops: drain
// the window events, hold while the window is inactive, wait for cues and carry out a pending mode
// change.
int32_t GraphicSystem::PumpMessages() {
  if (quit != 0) return 0;

  // This stands outside the loop, so one call sets one mark however many passes it waits. At
  // display_frames 10 each ring gives back up to mark 7 and sets mark 10; at frames 0 to 2 nothing
  // is freed.
  for (CRMemory& ring : payload) {
    // The first frames have no frame that old; asking for a negative mark
    // would give back the oldest one too early.
    if (display_frames >= kPayloadFrames) ring.Free(display_frames - kPayloadFrames);
    ring.Push(display_frames);
  }

  for (int32_t pass = 0;; ++pass) {
    win::Event event;
    // The queue is drained whole even after a Quit event; the flag is tested only afterwards.
    while (win::PeekEvent(&event)) {
      if (event.kind == win::EventKind::Quit) {
        quit = 1;
      } else {
        win::DispatchEvent(event);
      }
    }
    if (quit != 0) return 0;

    // The hold applies only once starting is 0. Going on with the loop polls the events again,
    // which is how the window can become active.
    if (GetGraphicsHost().GetSettingByte(kSettingPauseInactive) != 0 && starting == 0 && GameWindow().active == 0) {
      SleepMicro(1000, IsMainThread());
      continue;
    }
    // The first pass skips the wait because cues may already be there.
    if (pass > 0) {
      // Only another thread could signal; a manual clock stands still while
      // nothing moves it, so the wait lets its time pass at once instead.
      if (platform::IsManualClock()) {
        platform::SleepMs(1);
      } else {
        draw_signal.Wait(1000);
      }
    }
    // Equal read and write slots mean an empty cue queue, so there is no frame to draw yet.
    if (cues.slot_read == cues.slot_write) continue;

    FlushGpuReleases();
    // Cues are flushed while the old targets still exist. The loop then goes on instead of
    // returning 1, so a frame starts only after the slots are looked at again.
    if (GetPendingModeCode() != 0) {
      FlushCues();
      ApplyModeChange();
      continue;
    }
    can_draw = 1;
    return 1;
  }
}

void GraphicSystem::ApplyModeChange() {
  GraphicsHost& host = GetGraphicsHost();
  const int32_t code = GetPendingModeCode();
  CWindow& window = GameWindow();

  if ((code & (kModeWindowSize | kModeWindowMode | kModeMultisample)) != 0) {
    if (device == nullptr || swap_chain == nullptr) return;
    // Mode 0 is a plain window, 1 is fullscreen and any other value is borderless, so the two
    // flags are never both set.
    const uint8_t mode = host.GetSettingByte(kSettingWindowMode);
    fullscreen = mode == 1 ? 1 : 0;
    borderless = mode != 0 && mode != 1 ? 1 : 0;

    int32_t mode_w = 0, mode_h = 0;
    if (fullscreen != 0 && FitWindowToDesktop(&mode_w, &mode_h)) {
      UpdateScreenQuad();
      screen_width = host.GetScreenWidth();
      screen_height = host.GetScreenHeight();
    }
    // Read after the fullscreen fit, so the sizes are those the host holds once it is done.
    const int32_t window_w = host.GetWindowWidth();
    const int32_t window_h = host.GetWindowHeight();

    // The swap chain's buffers can be resized only when nothing refers to
    // them any more, the context's render-target binding included.
    {
      // The block ends the lock early: CreateScreenTargets and UpdateScreenQuad take device_sema
      // themselves further down.
      SemaGuard lock(device_sema);
      context->OMSetRenderTargets(0, nullptr, nullptr);
      bound_color = nullptr;
      bound_depth = nullptr;
      pending.pending = 0;
    }
    gpu::ReleaseAndClear(back_buffer_view);
    ReleaseScreenTargets();

    screen_width = screen_copy_width = host.GetScreenWidth();
    screen_height = screen_copy_height = host.GetScreenHeight();
    ratio_x = ratio_y = 1.0f;

    swap_chain->SetFullscreenState(fullscreen != 0);
    gpu::SwapChainDesc desc;
    // Buffer count, format and flags are taken from the chain itself, so the resize changes
    // nothing but the size.
    swap_chain->GetDesc(&desc);
    if (gpu::Failed(swap_chain->ResizeBuffers(desc.buffer_count, static_cast<uint32_t>(window_w),
                                             static_cast<uint32_t>(window_h), desc.mode.format, desc.flags)))
      return;
    gpu::ModeDesc target = desc.mode;
    target.width = static_cast<uint32_t>(window_w);
    target.height = static_cast<uint32_t>(window_h);
    swap_chain->ResizeTarget(target);

    gpu::Texture2D* buffer = nullptr;
    if (gpu::Failed(swap_chain->GetBuffer(0, &buffer))) return;
    const gpu::Result made = device->CreateRenderTargetView(buffer, nullptr, &back_buffer_view);
    // The view holds its own reference to the buffer. Keeping this one too would block the next
    // ResizeBuffers.
    buffer->Release();
    if (gpu::Failed(made)) {
      back_buffer_view = nullptr;
      return;
    }
    // Needs the new back_buffer_view, whose format it copies, and sets the side that
    // UpdateScreenQuad divides by.
    if (CreateScreenTargets() != 0) return;
    UpdateScreenQuad();
  }

  if (host.HasSceneTargets()) host.RecreateSceneTargets(code);

  const win::WindowId handle = window.handle;
  const uint32_t style = win::GetStyle(handle);
  const int32_t window_w = host.GetWindowWidth();
  const int32_t window_h = host.GetWindowHeight();
  if (fullscreen != 0) {
    win::SetStyle(handle, style & ~(win::kStylePopup | win::kStyleCaption | win::kStyleSysMenu |
                                    win::kStyleSizeFrame | win::kStyleMinimizeBox));
  } else if (borderless != 0) {
    win::SetStyle(handle, style & ~(win::kStyleCaption | win::kStyleSizeFrame));
    const win::Rect rect = win::GetWindowRect(handle);
    win::SetWindowPos(handle, win::Layer::TopMost, rect.left, rect.top, window_w, window_h, 0);
    int32_t screen_w = 0, screen_h = 0;
    win::GetScreenSize(&screen_w, &screen_h);
    const win::Rect client = win::GetClientRect(handle);
    // Centres by the client size: a 1280 wide client on a 1920 wide screen goes to x = 320.
    win::SetWindowPos(handle, win::Layer::Keep, (screen_w - client.Width()) / 2, (screen_h - client.Height()) / 2, 0,
                      0, win::kPosNoSize);
  } else {
    win::SetStyle(handle, style | win::kStyleCaption | win::kStyleSysMenu | win::kStyleMinimizeBox);
    const win::FrameMetrics m = win::GetFrameMetrics();
    // The outer size adds the frame to the client size: with a frame of 8 and a caption of 23,
    // 1280 x 720 becomes 1296 x 759. The window stays hidden until it is centred.
    win::SetWindowPos(handle, win::Layer::Keep, 0, 0, window_w + 2 * m.frame_x, window_h + m.caption + 2 * m.frame_y,
                      win::kPosNoMove | win::kPosHide);
    window.CenterWindow(0);
    // NotTopMost undoes the layer that borderless mode may have set.
    win::SetWindowPos(handle, win::Layer::NotTopMost, 0, 0, 0, 0, win::kPosNoMove | win::kPosNoSize | win::kPosShow);
  }
  win::ShowWindow(handle, win::ShowCommand::Restore);
  // Clears the request. The early returns above skip this, so the code stays pending for a later
  // pass.
  RequestModeChange(0);
}

int32_t GraphicSystem::ShowGameWindow() {
  win::ShowWindow(GameWindow().handle, win::ShowCommand::Show);
  // Taken after the window is shown, so the time spent before that does not count towards the
  // first frame.
  frame_start_ms = platform::TickMs();
  return 1;
}
