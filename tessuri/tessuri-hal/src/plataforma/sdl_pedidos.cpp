// What the UI runtime asks of an SDL window beyond its surfaces.
#include <SDL.h>

#include <map>
#include <string>

#include "tessuri_hal/window_sdl.hpp"

namespace tessuri_hal {

namespace {

// One row of the cursor table. The view points at a string literal, which lives as long as the
// process, so rows own nothing.
struct Forma {
  std::string_view css;
  SDL_SystemCursor sdl;
};

// CSS keywords onto SDL's system cursors; what SDL lacks falls to the
// nearest shape it has.
constexpr Forma FORMAS[] = {
    {"default", SDL_SYSTEM_CURSOR_ARROW},      {"pointer", SDL_SYSTEM_CURSOR_HAND},
    {"text", SDL_SYSTEM_CURSOR_IBEAM},         {"vertical-text", SDL_SYSTEM_CURSOR_IBEAM},
    {"wait", SDL_SYSTEM_CURSOR_WAIT},          {"progress", SDL_SYSTEM_CURSOR_WAITARROW},
    {"crosshair", SDL_SYSTEM_CURSOR_CROSSHAIR}, {"cell", SDL_SYSTEM_CURSOR_CROSSHAIR},
    {"move", SDL_SYSTEM_CURSOR_SIZEALL},       {"all-scroll", SDL_SYSTEM_CURSOR_SIZEALL},
    {"grab", SDL_SYSTEM_CURSOR_HAND},          {"grabbing", SDL_SYSTEM_CURSOR_SIZEALL},
    {"copy", SDL_SYSTEM_CURSOR_ARROW},         {"alias", SDL_SYSTEM_CURSOR_ARROW},
    {"context-menu", SDL_SYSTEM_CURSOR_ARROW}, {"help", SDL_SYSTEM_CURSOR_ARROW},
    {"not-allowed", SDL_SYSTEM_CURSOR_NO},     {"no-drop", SDL_SYSTEM_CURSOR_NO},
    {"ew-resize", SDL_SYSTEM_CURSOR_SIZEWE},   {"col-resize", SDL_SYSTEM_CURSOR_SIZEWE},
    {"e-resize", SDL_SYSTEM_CURSOR_SIZEWE},    {"w-resize", SDL_SYSTEM_CURSOR_SIZEWE},
    {"ns-resize", SDL_SYSTEM_CURSOR_SIZENS},   {"row-resize", SDL_SYSTEM_CURSOR_SIZENS},
    {"n-resize", SDL_SYSTEM_CURSOR_SIZENS},    {"s-resize", SDL_SYSTEM_CURSOR_SIZENS},
    {"nesw-resize", SDL_SYSTEM_CURSOR_SIZENESW}, {"ne-resize", SDL_SYSTEM_CURSOR_SIZENESW},
    {"sw-resize", SDL_SYSTEM_CURSOR_SIZENESW}, {"nwse-resize", SDL_SYSTEM_CURSOR_SIZENWSE},
    {"nw-resize", SDL_SYSTEM_CURSOR_SIZENWSE}, {"se-resize", SDL_SYSTEM_CURSOR_SIZENWSE},
    {"zoom-in", SDL_SYSTEM_CURSOR_CROSSHAIR},  {"zoom-out", SDL_SYSTEM_CURSOR_CROSSHAIR},
};

// Whole, case-sensitive match on the first equal row: "zoom-in" gives the crosshair, while
// "Pointer", an empty string or an unlisted keyword ends as the arrow.
SDL_SystemCursor forma_sdl(std::string_view css) {
  for (const auto& f : FORMAS)
    if (f.css == css) return f.sdl;
  return SDL_SYSTEM_CURSOR_ARROW;
}

// One SDL cursor per shape for the whole process (SDL's cursor is global;
// cursors are made on first use and never freed).
SDL_Cursor* cursor_de(SDL_SystemCursor forma) {
  // Neither the lookup nor the insert takes a lock, so calls must not overlap.
  static std::map<SDL_SystemCursor, SDL_Cursor*> hechos;
  auto it = hechos.find(forma);
  if (it != hechos.end()) return it->second;
  SDL_Cursor* c = SDL_CreateSystemCursor(forma);
  // A null from a failed creation is stored too, so that shape is not tried again; set_cursor
  // skips it.
  hechos.emplace(forma, c);
  return c;
}

}  // namespace

void SdlWindow::show() { SDL_ShowWindow(ventana_); }
void SdlWindow::focus() { SDL_RaiseWindow(ventana_); }

// SDL_RestoreWindow also undoes a maximize, so passing false affects more than a minimized window.
void SdlWindow::set_minimized(bool minimized) {
  if (minimized)
    SDL_MinimizeWindow(ventana_);
  else
    SDL_RestoreWindow(ventana_);
}

void SdlWindow::set_fullscreen(bool fullscreen) {
  // The DESKTOP variant covers the screen without changing the display's video mode.
  SDL_SetWindowFullscreen(ventana_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so testing that bit sees
// both kinds of fullscreen.
bool SdlWindow::fullscreen() const { return (SDL_GetWindowFlags(ventana_) & SDL_WINDOW_FULLSCREEN) != 0; }

void SdlWindow::set_cursor(std::string_view css_keyword) {
  // "none" has no row in the table: it hides the pointer and leaves the current shape set.
  if (css_keyword == "none") {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // Needed on each other keyword, since an earlier "none" would otherwise leave the new shape
  // invisible.
  SDL_ShowCursor(SDL_ENABLE);
  // With no cursor for the shape, the pointer keeps the previous one.
  if (SDL_Cursor* c = cursor_de(forma_sdl(css_keyword))) SDL_SetCursor(c);
}

void SdlWindow::pre_present_notify() {}

}  // namespace tessuri_hal
