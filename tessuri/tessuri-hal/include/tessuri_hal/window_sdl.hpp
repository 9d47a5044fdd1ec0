#pragma once
// The Window over SDL2 (X11). SDL's video subsystem is initialised on first
// use if nobody has, so tests need no event loop. The UI runtime's event
// loop makes this same window and routes its events by id().
//
//   auto w = tessuri_hal::SdlWindow::create("kerlo", 1280, 800, /*shown=*/false);
//   if (!w) { ...w.error() is SDL's text... }
//
// Its platform surfaces present by converting the swap-chain texels into
// SDL_GetWindowSurface and calling SDL_UpdateWindowSurface. A window may
// hold several (a rebuild makes one while the old exists): the one
// configured last presents.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "tessuri_hal/window.hpp"

struct SDL_Window;

namespace tessuri_hal {

class SdlWindow final : public Window {
 public:
  static std::expected<std::shared_ptr<SdlWindow>, std::string> create(const std::string& titulo,
                                                                      uint32_t ancho_logico, uint32_t alto_logico,
                                                                      bool visible);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* sdl() const { return ventana_; }
  uint32_t id() const { return id_; }

  // From SDL_GetWindowSizeInPixels.
  TamanoFisico inner_size() const override;
  // Physical width over logical width.
  double scale_factor() const override;
  // X11 display and window from SDL_GetWindowWMInfo.
  RawHandles raw_handles() const override;
  std::expected<std::shared_ptr<gpu::SuperficiePlataforma>, std::string> crear_superficie() override;

  void show() override;
  // SDL_RaiseWindow.
  void focus() override;
  void set_minimized(bool minimized) override;
  // SDL's desktop full screen: borderless at the display's own mode.
  void set_fullscreen(bool fullscreen) override;
  bool fullscreen() const override;
  // SDL's system cursors; "none" hides the pointer.
  void set_cursor(std::string_view css_keyword) override;
  // SDL2 has no such notification: nothing.
  void pre_present_notify() override;

  // Which of its surfaces presents: the last configured.
  std::atomic<uint64_t> presentadora{0};

 private:
  explicit SdlWindow(SDL_Window* v);
  SDL_Window* ventana_ = nullptr;
  uint32_t id_ = 0;
  std::atomic<uint64_t> proxima_{1};
};

}  // namespace tessuri_hal
