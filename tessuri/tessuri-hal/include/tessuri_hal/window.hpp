#pragma once
// The window interface of the rendering back end, held by std::shared_ptr:
// its client size, its scale and the window system's raw handles, plus the
// platform surface the GPU instance presents through. FakeWindow stands in
// for a real window in tests.
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessuri_hal {

namespace gpu {
class SuperficiePlataforma;
class SuperficieGuionada;
}  // namespace gpu

struct TamanoFisico {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const TamanoFisico&) const = default;
};

struct X11Display {
  void* display = nullptr;  // Display*
  int screen = 0;
  bool operator==(const X11Display&) const = default;
};
struct X11Window {
  unsigned long window = 0;  // Window (XID)
  bool operator==(const X11Window&) const = default;
};
// Handles of a FakeWindow: an id that names it.
struct FakeDisplay {
  uint64_t id = 0;
  bool operator==(const FakeDisplay&) const = default;
};
struct FakeWindowHandle {
  uint64_t id = 0;
  bool operator==(const FakeWindowHandle&) const = default;
};

using RawDisplayHandle = std::variant<X11Display, FakeDisplay>;
using RawWindowHandle = std::variant<X11Window, FakeWindowHandle>;

struct RawHandles {
  RawDisplayHandle display;
  RawWindowHandle window;
  bool operator==(const RawHandles&) const = default;
};

class Window {
 public:
  virtual ~Window() = default;
  // The client area in physical pixels.
  virtual TamanoFisico inner_size() const = 0;
  // Physical pixels per logical pixel.
  virtual double scale_factor() const = 0;
  virtual RawHandles raw_handles() const = 0;
  // A new platform surface presenting into this window, or the window
  // system's error text. A window may hold several at once.
  virtual std::expected<std::shared_ptr<gpu::SuperficiePlataforma>, std::string>
  crear_superficie() = 0;

  // What the UI runtime asks of its windows.
  virtual void show() = 0;
  // Raises the window and asks for the keyboard focus.
  virtual void focus() = 0;
  // true minimises, false restores.
  virtual void set_minimized(bool minimized) = 0;
  // true: borderless full screen on the monitor the window is on; false: a
  // normal window again.
  virtual void set_fullscreen(bool fullscreen) = 0;
  virtual bool fullscreen() const = 0;
  // The pointer's shape over the window, by CSS cursor keyword ("default",
  // "pointer", "text", "grabbing", ...); an unknown keyword is the default.
  virtual void set_cursor(std::string_view css_keyword) = 0;
  // A frame for this window is about to be presented.
  virtual void pre_present_notify() = 0;
};

// A window that is only a record: its size and scale are set by the test,
// its surfaces are scripted fakes (queued, or made new on demand), and it
// records every surface it handed out.
class FakeWindow final : public Window {
 public:
  // Registers the window under a fresh id so raw handles can find it again.
  static std::shared_ptr<FakeWindow> create(TamanoFisico size = {800, 600}, double escala = 1.0);
  ~FakeWindow() override;

  void set_inner_size(TamanoFisico size);
  void set_scale_factor(double escala);
  // The next crear_superficie gives this surface / fails with this text.
  // With nothing queued it makes a new SuperficieGuionada.
  void encolar_superficie(std::shared_ptr<gpu::SuperficieGuionada> s);
  void encolar_fallo(std::string texto);
  // Every surface handed out, in order.
  std::vector<std::shared_ptr<gpu::SuperficieGuionada>> superficies() const;
  uint64_t id() const { return id_; }

  TamanoFisico inner_size() const override;
  double scale_factor() const override;
  RawHandles raw_handles() const override;
  std::expected<std::shared_ptr<gpu::SuperficiePlataforma>, std::string> crear_superficie() override;

  // The live FakeWindow with this id, for surfaces made from raw handles.
  static std::shared_ptr<FakeWindow> por_id(uint64_t id);

  // Records each request as a line ("show", "focus", "minimized 1",
  // "fullscreen 0", "cursor pointer", "pre_present") and, when set, passes
  // it to the callback too, so a test can interleave them with its own.
  void show() override;
  void focus() override;
  void set_minimized(bool minimized) override;
  void set_fullscreen(bool fullscreen) override;
  bool fullscreen() const override;
  void set_cursor(std::string_view css_keyword) override;
  void pre_present_notify() override;
  std::vector<std::string> pedidos() const;
  void al_pedir(std::function<void(const std::string&)> f);

 private:
  explicit FakeWindow(uint64_t id) : id_(id) {}
  struct Guion {
    std::shared_ptr<gpu::SuperficieGuionada> superficie;  // null: fail with texto
    std::string texto;
  };
  const uint64_t id_;
  mutable std::mutex mutex_;
  TamanoFisico size_;
  double escala_ = 1.0;
  std::deque<Guion> guion_;
  std::vector<std::shared_ptr<gpu::SuperficieGuionada>> superficies_;
  bool fullscreen_ = false;
  std::vector<std::string> pedidos_;
  std::function<void(const std::string&)> al_pedir_;
  void pedir(std::string linea);
};

}  // namespace tessuri_hal
