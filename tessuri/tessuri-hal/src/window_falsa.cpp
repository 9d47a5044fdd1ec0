/*
 * Stands in for a real window without any window system: it records requests as text lines and
 * hands out scripted surfaces. Its raw handles carry only an id, which superficie_de_handles
 * resolves through a process-wide registry before asking that window for a surface; X11 handles go
 * to the Xlib surface instead. The registry and each window have separate mutexes, and the
 * registry's is released before a window's is taken.
 */
#include <atomic>
#include <map>

#include "gpu/superficie_interna.hpp"
#include "plataforma/superficies.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"
#include "tessuri_hal/window.hpp"

namespace tessuri_hal {

namespace {

// Ids start at 1 and are not handed out again, so a handle that outlives its window finds nothing
// instead of a newer window.
std::atomic<uint64_t> proximo_id{1};

// Weak pointers, so being registered does not keep a window alive.
struct Vivas {
  std::mutex mutex;
  std::map<uint64_t, std::weak_ptr<FakeWindow>> por_id;
};

Vivas& vivas() {
  static Vivas v;
  return v;
}

}  // namespace

std::shared_ptr<FakeWindow> FakeWindow::create(TamanoFisico size, double escala) {
  std::shared_ptr<FakeWindow> w(new FakeWindow(proximo_id.fetch_add(1)));
  // Written without mutex_ because no other thread can reach the window until it is registered
  // below.
  w->size_ = size;
  w->escala_ = escala;
  auto& v = vivas();
  std::lock_guard l(v.mutex);
  v.por_id[w->id_] = w;
  return w;
}

FakeWindow::~FakeWindow() {
  auto& v = vivas();
  std::lock_guard l(v.mutex);
  v.por_id.erase(id_);
}

std::shared_ptr<FakeWindow> FakeWindow::por_id(uint64_t id) {
  auto& v = vivas();
  std::lock_guard l(v.mutex);
  auto it = v.por_id.find(id);
  // The entry can still be present while its window is being destroyed; lock() then gives null,
  // the same answer as an unknown id.
  return it == v.por_id.end() ? nullptr : it->second.lock();
}

void FakeWindow::set_inner_size(TamanoFisico size) {
  std::lock_guard l(mutex_);
  size_ = size;
}

void FakeWindow::set_scale_factor(double escala) {
  std::lock_guard l(mutex_);
  escala_ = escala;
}

void FakeWindow::encolar_superficie(std::shared_ptr<gpu::SuperficieGuionada> s) {
  std::lock_guard l(mutex_);
  guion_.push_back({std::move(s), {}});
}

void FakeWindow::encolar_fallo(std::string texto) {
  std::lock_guard l(mutex_);
  // A null surface is what marks a script entry as a failure; crear_superficie tests for that, not
  // for the text.
  guion_.push_back({nullptr, std::move(texto)});
}

std::vector<std::shared_ptr<gpu::SuperficieGuionada>> FakeWindow::superficies() const {
  std::lock_guard l(mutex_);
  return superficies_;
}

TamanoFisico FakeWindow::inner_size() const {
  std::lock_guard l(mutex_);
  return size_;
}

double FakeWindow::scale_factor() const {
  std::lock_guard l(mutex_);
  return escala_;
}

RawHandles FakeWindow::raw_handles() const { return {FakeDisplay{id_}, FakeWindowHandle{id_}}; }

// Uses up one script entry per call, oldest first. With a failure and then surface A queued, the
// first call returns the error, the second A, and the third a new default surface. Failures are
// not added to superficies_.
std::expected<std::shared_ptr<gpu::SuperficiePlataforma>, std::string> FakeWindow::crear_superficie() {
  std::lock_guard l(mutex_);
  std::shared_ptr<gpu::SuperficieGuionada> s;
  if (!guion_.empty()) {
    Guion g = std::move(guion_.front());
    guion_.pop_front();
    if (!g.superficie) return std::unexpected(std::move(g.texto));
    s = std::move(g.superficie);
  } else {
    s = std::make_shared<gpu::SuperficieGuionada>();
  }
  superficies_.push_back(s);
  return s;
}

namespace gpu::detalle {

std::expected<std::shared_ptr<SuperficiePlataforma>, std::string> superficie_de_handles(const RawHandles& h) {
  if (const auto* f = std::get_if<FakeWindowHandle>(&h.window)) {
    auto w = FakeWindow::por_id(f->id);
    if (!w) return std::unexpected(std::string("no hay ventana falsa con ese id"));
    return w->crear_superficie();
  }
  // A handle pair that is not X11 on both sides, or has a null display or window 0, is refused
  // here before Xlib sees it.
  const auto* d = std::get_if<X11Display>(&h.display);
  const auto* w = std::get_if<X11Window>(&h.window);
  if (d == nullptr || w == nullptr || d->display == nullptr || w->window == 0)
    return std::unexpected(std::string("handles X11 incompletos"));
  return plataforma::superficie_x11(*d, *w);
}

}  // namespace gpu::detalle

}  // namespace tessuri_hal

namespace tessuri_hal {

// Records the line, then calls the callback from a copy made under the lock. Calling it after the
// lock is released lets it use this window, for example pedidos() or inner_size(), without
// deadlocking on mutex_.
void FakeWindow::pedir(std::string linea) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard l(mutex_);
    pedidos_.push_back(linea);
    f = al_pedir_;
  }
  if (f) f(linea);
}

void FakeWindow::show() { pedir("show"); }
void FakeWindow::focus() { pedir("focus"); }
void FakeWindow::set_minimized(bool minimized) { pedir(minimized ? "minimized 1" : "minimized 0"); }

// The flag is set before the request goes out, so a callback that asks fullscreen() sees the new
// value. The inner scope ends first because pedir locks mutex_ itself.
void FakeWindow::set_fullscreen(bool fullscreen) {
  {
    std::lock_guard l(mutex_);
    fullscreen_ = fullscreen;
  }
  pedir(fullscreen ? "fullscreen 1" : "fullscreen 0");
}

bool FakeWindow::fullscreen() const {
  std::lock_guard l(mutex_);
  return fullscreen_;
}

void FakeWindow::set_cursor(std::string_view css_keyword) { pedir("cursor " + std::string(css_keyword)); }
void FakeWindow::pre_present_notify() { pedir("pre_present"); }

std::vector<std::string> FakeWindow::pedidos() const {
  std::lock_guard l(mutex_);
  return pedidos_;
}

void FakeWindow::al_pedir(std::function<void(const std::string&)> f) {
  std::lock_guard l(mutex_);
  al_pedir_ = std::move(f);
}

}  // namespace tessuri_hal
