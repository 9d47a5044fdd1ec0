#pragma once
// The frame pipeline's side of the performance report: the instants and
// allocator counters of one full frame, the census, the boundary report and
// the sample handed in at the end. Every mark does nothing while the
// report is off, and no clock is read then.
//
//   redraw::MedicionCuadro med;          // one per full frame
//   med.inicio(); ... med.tras_acquire(); ... med.enviar(...);
#include <cstddef>
#include <cstdint>
#include <optional>

#include "alloc.hpp"

#include "estado_ventana.hpp"
#include "eventloop/over.hpp"
#include "eventloop/perf.hpp"

namespace tessuri_ui::eventloop::redraw {

class MedicionCuadro {
 public:
  // Whether the report is on (its frame interval yields a value).
  static bool activo() { return perf::interval().has_value(); }

  // At the frame's start, before the surface texture is acquired: the gap
  // since the previous frame ended.
  void inicio() {
    if (!on_) return;
    inicio_ = Reloj::now();
    if (auto fin = perf::fin_previo()) m_.entre_us = us(*fin, inicio_);
    m_.eventos_us = perf::tomar_otros();
  }
  // After a successful acquire: the acquire time; the application's view
  // starts.
  void tras_acquire() {
    if (!on_) return;
    acquire_ = Reloj::now();
    m_.acquire_us = us(inicio_, acquire_);
    contar(a0_);
  }
  // Once the memo builders are taken out, before the mount: the view's time,
  // and the census of the view (once per process).
  void censo(const tessuri_compositor::AnyView& vista) {
    if (!on_) return;
    marcar(view_, a_view_);
    m_.view_us = us(acquire_, view_);
    m_.allocs_view = a_view_.n - a0_.n;
    m_.bytes_view = a_view_.b - a0_.b;
    if (!perf::CENSO_HECHO.exchange(true)) {
      tessuri_compositor::CensoVistas c;
      tessuri_compositor::censo_rec(vista, c);
      perf::set_censo(c.vistas, c.con_raro);
      perf::set_tam_view(sizeof(tessuri_compositor::AnyView));
    }
    view_ = Reloj::now();  // the census is not the mount's
  }
  // The (retained or fresh) mount ends.
  void fin_mount(bool layout_reusado, bool mount_reciclado, bool layout_reciclado) {
    if (!on_) return;
    Contadores a;
    marcar(mount_, a);
    m_.mount_us = us(view_, mount_);
    m_.allocs_mount = a.n - a_view_.n;
    m_.bytes_mount = a.b - a_view_.b;
    a_mount_ = a;
    m_.layout_reusado = layout_reusado;
    m_.mount_reciclado = mount_reciclado;
    m_.layout_reciclado = layout_reciclado;
  }
  // The layout phase ends (memos spliced), then the paint into the scene,
  // then the rasterisation.
  void fin_layout() {
    if (!on_) return;
    marcar(layout_, a_layout_);
    m_.layout_us = us(mount_, layout_);
    m_.allocs_layout = a_layout_.n - a_mount_.n;
    m_.bytes_layout = a_layout_.b - a_mount_.b;
  }
  void fin_paint() {
    if (!on_) return;
    Contadores a;
    marcar(paint_, a);
    m_.paint_us = us(layout_, paint_);
    m_.allocs_paint = a.n - a_layout_.n;
    m_.bytes_paint = a.b - a_layout_.b;
  }
  void fin_raster() {
    if (!on_) return;
    raster_ = Reloj::now();
    m_.raster_us = us(paint_, raster_);
  }
  // The over layers' compositing: its timings and reuse.
  void over(const over::ResultadoOver& r) {
    if (!on_) return;
    m_.over_paint_us = double(r.paint_us);
    m_.over_tex_us = double(r.tex_us);
    m_.over_raster_us = double(r.raster_us);
    m_.over_cache_hit = r.cache_hit;
  }
  // Around the encoder's finishing and submission, and the present.
  void antes_submit() {
    if (on_) antes_submit_ = Reloj::now();
  }
  void tras_submit() {
    if (!on_) return;
    submit_ = Reloj::now();
    m_.submit_us = us(antes_submit_, submit_);
    m_.gpu_us = us(raster_, submit_);
  }
  void tras_present() {
    if (!on_) return;
    present_ = Reloj::now();
    m_.present_us = us(submit_, present_);
    m_.total_us = us(acquire_, present_);
  }
  // After the present: the frame's sample goes to the report.
  void enviar(size_t nodos, uint64_t boundary_hits, uint64_t boundary_miss) {
    if (!on_) return;
    Contadores a;
    contar(a);
    m_.allocs_frame = a.n - a0_.n;
    m_.bytes_frame = a.b - a0_.b;
    m_.nodos = nodos;
    m_.boundary_hits = boundary_hits;
    m_.boundary_miss = boundary_miss;
    perf::submit(m_);
    perf::set_fin_previo(Reloj::now());
  }
  // A fast-path present (the last scene shown again): it marks where the
  // previous frame ended, and gives no sample.
  static void fin_fast_path() {
    if (activo()) perf::set_fin_previo(Reloj::now());
  }

 private:
  // The process-wide allocator counters (all threads count).
  struct Contadores {
    uint64_t n = 0, b = 0;
  };
  static void contar(Contadores& c) {
    c.n = alloc::ASIGNACIONES.load(std::memory_order_relaxed);
    c.b = alloc::BYTES.load(std::memory_order_relaxed);
  }
  static void marcar(Instante& t, Contadores& c) {
    t = Reloj::now();
    contar(c);
  }
  static double us(Instante a, Instante b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

  bool on_ = activo();
  perf::FrameSample m_;
  Instante inicio_{}, acquire_{}, view_{}, mount_{}, layout_{}, paint_{}, raster_{}, antes_submit_{}, submit_{},
      present_{};
  Contadores a0_, a_view_, a_mount_, a_layout_;
};

// Right after the paint through the repaint cache: the repaint-boundary
// suggestions of this frame, when the detector exists.
void observar_boundaries(EstadoVentana& st, const tessuri_compositor::render::montaje::Mounted& mounted,
                         const tessuri_layout::ComputedLayout& layout, std::optional<size_t> hover,
                         std::optional<size_t> drop);

// Made at resume when the boundary report is on.
void crear_detector(EstadoVentana& st);

}  // namespace tessuri_ui::eventloop::redraw
