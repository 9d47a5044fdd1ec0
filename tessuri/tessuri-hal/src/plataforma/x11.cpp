/*
 * Shows finished frames in an X11 window by sending texels from memory through Xlib. Configuring
 * builds the image header and graphics context for one size, acquiring compares the window with
 * that size, and presenting lends the texels to the header for a single put. The display and
 * window are borrowed; just the header and the graphics context are freed here.
 */
#include <string>

// Before Xlib, whose macros (None, Always, ...) would clash with the API's names.
#include "plataforma/superficies.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessuri_hal::plataforma {

namespace {

// Presents with XPutImage on the window; the image header is made once per
// configuration and points at the swap-chain texels at each present.
class SuperficieX11 final : public gpu::SuperficiePlataforma {
 public:
  SuperficieX11(Display* d, ::Window w) : display_(d), window_(w) {}
  ~SuperficieX11() override {
    soltar_imagen();
    if (gc_) XFreeGC(display_, gc_);
  }

  gpu::SurfaceCapabilities capacidades(const gpu::AdapterInfo&) const override { return capacidades_de_ventana(); }

  std::optional<std::string> configurar(const gpu::SurfaceConfiguration& c) override {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window_, &a)) return std::string("XGetWindowAttributes falló");
    // Both depths use 32 bits per pixel, which the pad of 32 and the stride of width * 4 below
    // rely on: 800 pixels make 3200 bytes.
    if (a.depth != 24 && a.depth != 32) return "profundidad " + std::to_string(a.depth) + " no soportada";
    // Comes after the checks, so a refused window keeps its earlier image; if XCreateImage then
    // fails, imagen_ stays null and presentar draws nothing.
    soltar_imagen();
    imagen_ = XCreateImage(display_, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr, c.width, c.height,
                           32, static_cast<int>(c.width * 4));
    if (imagen_ == nullptr) return std::string("XCreateImage falló");
    if (!gc_) gc_ = XCreateGC(display_, window_, 0, nullptr);
    ancho_ = c.width;
    alto_ = c.height;
    return std::nullopt;
  }

  gpu::SurfaceStatus adquirir() override {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window_, &a)) return gpu::SurfaceStatus::Lost;
    if (a.map_state != IsViewable) return gpu::SurfaceStatus::Occluded;
    if (static_cast<uint32_t>(a.width) != ancho_ || static_cast<uint32_t>(a.height) != alto_)
      return gpu::SurfaceStatus::Suboptimal;
    return gpu::SurfaceStatus::Good;
  }

  void presentar(const gpu::Texeles& t) override {
    // The header's size was fixed in configurar, so texels of another size are dropped rather than
    // read with the wrong bounds.
    if (imagen_ == nullptr || t.ancho != ancho_ || t.alto != alto_) return;
    imagen_->data = reinterpret_cast<char*>(t.datos);
    // Rows may carry padding, so the stride comes from the texels and replaces the one set in
    // configurar.
    imagen_->bytes_per_line = static_cast<int>(t.bytes_por_fila);
    XPutImage(display_, window_, gc_, imagen_, 0, 0, 0, 0, t.ancho, t.alto);
    // XPutImage is done with the texels once it returns, so the header must not keep a pointer to
    // them.
    imagen_->data = nullptr;
    XFlush(display_);
  }

 private:
  void soltar_imagen() {
    if (imagen_ == nullptr) return;
    imagen_->data = nullptr;  // the texels are not Xlib's to free
    XDestroyImage(imagen_);
    imagen_ = nullptr;
  }
  Display* display_;
  ::Window window_;
  GC gc_ = nullptr;
  XImage* imagen_ = nullptr;
  uint32_t ancho_ = 0, alto_ = 0;
};

}  // namespace

std::shared_ptr<gpu::SuperficiePlataforma> superficie_x11(X11Display display, X11Window window) {
  return std::make_shared<SuperficieX11>(static_cast<Display*>(display.display), window.window);
}

}  // namespace tessuri_hal::plataforma
