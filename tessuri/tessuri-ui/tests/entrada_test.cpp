// The primary window's events over the scripted source: hover messages and
// the cursor, gestures, file drops, focus loss during a drag, and the hit
// caches the input handlers read.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "apoyo/pantalla.hpp"
#include "estado_ventana.hpp"
#include "eventloop/hit_cache.hpp"

#include "eventloop/cursor.hpp"

namespace tessuri_ui::pruebas {
namespace {

using namespace eventloop;
using tessuri_compositor::GesturePhase;

// Gives zona a visible hover change, so entering or leaving a zone alters what is painted as well
// as sending a message.
const tessuri_raster::Color GRIS{0.5, 0.5, 0.5, 1};

// Builds a 50 by 50 box with its left edge at x and its top at 0. Enter and leave each send a note
// carrying the zone's name, so the order of the transitions can be read back from the model's
// notas. The last argument is the numeric cursor code that cursor_css turns into a keyword.
Pantalla::V zona(float x, const std::string& nombre, uint8_t cursor) {
  return caja(x, 0, 50, 50)
      .hover_fill(GRIS)
      .on_hover_enter(Nota{"enter " + nombre})
      .on_hover_leave(Nota{"leave " + nombre})
      .cursor(cursor);
}

// Picks the cursor requests out of everything the first window recorded, keeping their order, so
// other kinds of request do not disturb the comparison. Call it after the run: at(0) throws if no
// window has been created.
std::vector<std::string> cursores(const ArnesPantalla& a) {
  std::vector<std::string> r;
  for (const auto& p : a.bucle.ventanas().at(0)->pedidos())
    if (p.starts_with("cursor ")) r.push_back(p);
  return r;
}

// Walks the pointer through A, into B and out. Six pointer events yield four notes and three
// cursor requests, because messages and requests follow a change of hovered node and not each
// move. The order of the notes matters: leave A has to precede enter B.
TEST(Hover, DeAaBMandaLaSalidaDeAAntesDeLaEntradaDeByDentroDeBNada) {
  ArnesPantalla a;
  // A covers x from 0 to 50 and B from 100 to 150, so 10 and 20 fall in A, 110 and 120 in B, and
  // 300 in neither. Codes 1 and 2 are the pointer and text cursors expected below.
  Pantalla::vista = [](const ModeloPantalla&) { return raiz(zona(0, "A", 1), zona(100, "B", 2)); };
  a.ventana(10ms, ev::CursorMoved{0, 10, 10});
  a.ventana(20ms, ev::CursorMoved{0, 20, 20});
  // Queued after the move with the same time, so it looks at the loop once that move has been
  // handled. A move that stays inside the node must leave no redraw pending.
  a.en(20ms, [](Runtime<Pantalla>&, EventLoop& bucle) { EXPECT_FALSE(bucle.hay_redibujos()); });
  a.ventana(30ms, ev::CursorMoved{0, 110, 10});
  a.ventana(40ms, ev::CursorMoved{0, 120, 20});
  a.en(40ms, [](Runtime<Pantalla>&, EventLoop& bucle) { EXPECT_FALSE(bucle.hay_redibujos()); });
  a.ventana(45ms, ev::CursorLeft{});
  // The window has already lost the pointer, so this move over empty space must not add a second
  // leave B or a second default cursor to the lists below.
  a.ventana(50ms, ev::CursorMoved{0, 300, 300});
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(a.rt->state->model->notas, (std::vector<std::string>{"enter A", "leave A", "enter B", "leave B"}));
  EXPECT_EQ(cursores(a), (std::vector<std::string>{"cursor pointer", "cursor text", "cursor default"}));
  EXPECT_EQ(ventana_de(a.rt->state).hover, std::nullopt);
}

// The hovered node's index names another node once the list has changed:
// its own leave message is the one sent.
TEST(Hover, LaSalidaEsLaDelNodoQueEstabaBajoElPunteroAunqueLaListaCambie) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla& m) {
    if (m.n == 0) return raiz(zona(0, "A", 0));
    // X takes the place in the list that A had, and A moves one further along. X sits at 500,
    // where the pointer does not go, so a leave X among the notes could only come from looking up
    // the old index in the new list.
    return raiz(caja(500, 500, 10, 10).on_hover_leave(Nota{"leave X"}), zona(0, "A", 0));
  };
  a.ventana(10ms, ev::CursorMoved{0, 10, 10});
  a.ventana(20ms, ev::CursorMoved{0, 300, 300});
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(a.rt->state->model->notas, (std::vector<std::string>{"enter A", "leave A"}));
}

// One call of a gesture handler as it arrived: phase, value, and the point relative to the node.
struct Gesto {
  GesturePhase fase;
  float valor, x, y;
};
// Kept at namespace scope so the handlers inside the view and the checks after the run share it.
// The test clears it first, since entries left from an earlier run would shift the indexes.
std::vector<Gesto> GESTOS;

// Each case pairs a window event with what the handler must receive. A pinch arrives as a change
// and is passed on as a factor, so 0.25 becomes 1 + 0.25 = 1.25; a rotation is passed on as the
// angle itself. Phases other than Moved, and a NaN, give the neutral value: 1 for scale, 0 for
// rotation.
TEST(Gestos, PinzaYRotacionPasanFaseValorYPuntoLocal) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Caso {
    EventoVentana e;
    GesturePhase fase;
    float valor;
  };
  const std::vector<Caso> casos = {
      {ev::PinchGesture{0.25, GesturePhase::Moved}, GesturePhase::Moved, 1.25f},
      {ev::PinchGesture{0.25, GesturePhase::Started}, GesturePhase::Started, 1.0f},
      {ev::PinchGesture{0.25, GesturePhase::Ended}, GesturePhase::Ended, 1.0f},
      {ev::PinchGesture{double(NaN), GesturePhase::Moved}, GesturePhase::Moved, 1.0f},
      // The window's angle is in radians already: a quarter turn stays one.
      {ev::RotationGesture{1.5707964f, GesturePhase::Moved}, GesturePhase::Moved, 1.5707964f},
      {ev::RotationGesture{NaN, GesturePhase::Moved}, GesturePhase::Moved, 0.0f},
      {ev::RotationGesture{1.5707964f, GesturePhase::Ended}, GesturePhase::Ended, 0.0f},
  };
  ArnesPantalla a;
  GESTOS.clear();
  Pantalla::vista = [](const ModeloPantalla&) {
    // Returns no message, so the gestures do not change the model; the recorded arguments are the
    // only result.
    auto anotar = [](GesturePhase f, float v, float x, float y) -> std::optional<Nota> {
      GESTOS.push_back({f, v, x, y});
      return std::nullopt;
    };
    return raiz(caja(10, 10, 100, 100).on_scale(anotar).on_rotate(anotar));
  };
  // The gesture events carry no position, so the last pointer position decides which node gets
  // them. The box starts at 10, 10, hence the local point 30 - 10 = 20 and 20 - 10 = 10 checked
  // for every case.
  a.ventana(5ms, ev::CursorMoved{0, 30, 20});
  // All share one time and are delivered in the order queued, which lets GESTOS[i] be compared
  // with casos[i].
  for (const Caso& k : casos) a.ventana(10ms, k.e);
  ASSERT_TRUE(a.correr());
  // Stops the test on a mismatch, because the loop below indexes GESTOS by the size of casos.
  ASSERT_EQ(GESTOS.size(), casos.size());
  for (size_t i = 0; i < casos.size(); ++i) {
    EXPECT_EQ(GESTOS[i].fase, casos[i].fase) << i;
    EXPECT_FLOAT_EQ(GESTOS[i].valor, casos[i].valor) << i;
    EXPECT_EQ(GESTOS[i].x, 20.0f) << i;
    EXPECT_EQ(GESTOS[i].y, 10.0f) << i;
  }
}

// A drop can come from the window event or from a call on the handle; both must end in the same
// kind of note, in the order of their times.
TEST(Ventana, ElArchivoSoltadoLlegaALaAplicacionPorLaVentanaYPorElHandle) {
  ArnesPantalla a;
  a.ventana(10ms, ev::DroppedFile{"/tmp/uno.txt"});
  a.en(20ms, [](Runtime<Pantalla>& rt, EventLoop&) { rt.handle.archivo_soltado("/tmp/dos.txt"); });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(a.rt->state->model->notas, (std::vector<std::string>{"drop /tmp/uno.txt", "drop /tmp/dos.txt"}));
}

// The drag is planted straight into the window's state instead of being started with the pointer.
// Losing focus must call its handler once, with phase number 1, zero movement and the original
// grab point 3, 4, and must deliver the message the handler returns.
TEST(Ventana, PerderElFocoDuranteUnArrastreLoTerminaUnaVez) {
  ArnesPantalla a;
  std::vector<std::string> llamadas;
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop&) {
    DragState d;
    d.handler.v = DragHandlerKind::Grab{
        std::make_shared<const std::function<std::optional<tessuri_compositor::AnyMsg>(
            tessuri_compositor::DragPhase, float, float, float, float)>>(
            [&](tessuri_compositor::DragPhase f, float dx, float dy, float gx, float gy) {
              llamadas.push_back(fmt::format("{} {} {} {} {}", int(f), dx, dy, gx, gy));
              return std::optional<tessuri_compositor::AnyMsg>(tessuri_compositor::AnyMsg(Nota{"fin"}));
            }),
        {3, 4}};
    ventana_de(rt.state).drag = std::move(d);
  });
  a.ventana(20ms, ev::Focused{true});
  a.ventana(20ms, ev::Focused{false});
  // Ending the drag also drops the cached render and asks for a redraw, so the next frame is built
  // from the model as the final message left it.
  a.en(20ms, [](Runtime<Pantalla>& rt, EventLoop& bucle) {
    EXPECT_FALSE(ventana_de(rt.state).drag);
    EXPECT_FALSE(ventana_de(rt.state).render_cache);
    EXPECT_TRUE(bucle.hay_redibujos());
  });
  // The drag is already gone, so a second loss of focus must add neither a call nor a note.
  a.ventana(30ms, ev::Focused{false});
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(llamadas, std::vector<std::string>{"1 0 0 3 4"});
  EXPECT_EQ(a.rt->state->model->notas, std::vector<std::string>{"fin"});
}

// This runtime is built directly and is not resumed, so it has no window state. The event handlers
// and the file drop must return without using that state, asking for a redraw or ending the loop.
TEST(Ventana, SinEstadoLosEventosSeDescartan) {
  Runtime<Pantalla> rt(Handle<Nota>::headless());
  EventLoopGuionado bucle;
  rt.handle_primary_window_event(bucle, ev::DroppedFile{"/tmp/x"});
  rt.handle_primary_window_event(bucle, ev::RedrawRequested{});
  rt.aplicar_file_drop(bucle, "/tmp/y");
  EXPECT_FALSE(bucle.hay_redibujos());
  EXPECT_FALSE(bucle.saliendo());
}

// The main box spans 0 to 100 and the overlay box 0 to 50, so both contain 10, 10 and the overlay
// has to win there. Only one view call is expected for the rebuild, counted as a difference
// because frames before 10 ms have already called it.
TEST(HitCache, ReconstruyeConElOverlayQueGanaAlArbolPrincipal) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return raiz(caja(0, 0, 100, 100).on_click(Nota{"principal"})); };
  Pantalla::overlay = [](const ModeloPantalla&) {
    return std::optional<Pantalla::V>(raiz(caja(0, 0, 50, 50).on_click(Nota{"overlay"})));
  };
  a.en(10ms, [](Runtime<Pantalla>& rt, EventLoop&) {
    // Drops the cache left by the earlier frame, so that build_hit_cache has to build a new one.
    ventana_de(rt.state).invalidar_render();
    const int antes = Pantalla::vistas;
    input::build_hit_cache(*rt.state);
    EXPECT_EQ(Pantalla::vistas, antes + 1);
    ASSERT_TRUE(ventana_de(rt.state).render_cache && ventana_de(rt.state).render_cache->overlay);
    auto arbol = helpers::arbol_de_prueba(*ventana_de(rt.state).render_cache);
    auto hit = input::lookup_click_hit(arbol.mounted, arbol.layout, 10, 10);
    ASSERT_TRUE(hit && hit->on_click);
    EXPECT_EQ(hit->on_click->get<Nota>()->texto, "overlay");
    EXPECT_EQ(hit->rect, (tessuri_layout::Rect{0, 0, 50, 50}));
    // Outside the overlay's node, the overlay tree finds nothing.
    EXPECT_FALSE(input::lookup_click_hit(arbol.mounted, arbol.layout, 80, 80));
    // The main tree stays in the cache beside the overlay. Searched directly, it still finds its
    // own box at 80, 80, where the overlay found nothing.
    const RenderCache& c = *ventana_de(rt.state).render_cache;
    auto principal = input::lookup_click_hit(c.mounted, c.layout, 80, 80);
    ASSERT_TRUE(principal && principal->on_click);
    EXPECT_EQ(principal->on_click->get<Nota>()->texto, "principal");
  });
  ASSERT_TRUE(a.correr());
}

// The builder needs the size its node was given, which is known only after a layout, so a rebuild
// calls the view twice instead of once.
TEST(HitCache, ConLayoutBuilderViewSeLlamaDosVeces) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) {
    return raiz(caja(0, 0, 80, 40).layout_builder([](float w, float h) {
      // The message records the size received, 80x40, and the child takes half the width. It ends
      // at x = 40, which is why 10 hits it and 60 misses although 60 is still inside the outer
      // box.
      return caja(0, 0, w / 2, h).on_click(Nota{fmt::format("{}x{}", w, h)});
    }));
  };
  a.en(10ms, [](Runtime<Pantalla>& rt, EventLoop&) {
    ventana_de(rt.state).invalidar_render();
    const int antes = Pantalla::vistas;
    input::build_hit_cache(*rt.state);
    EXPECT_EQ(Pantalla::vistas, antes + 2);
    const RenderCache& c = *ventana_de(rt.state).render_cache;
    auto hit = input::lookup_click_hit(c.mounted, c.layout, 10, 10);
    ASSERT_TRUE(hit && hit->on_click);
    EXPECT_EQ(hit->on_click->get<Nota>()->texto, "80x40");
    EXPECT_FALSE(input::lookup_click_hit(c.mounted, c.layout, 60, 10));
  });
  ASSERT_TRUE(a.correr());
}

// The first box has both a message and a function for the double tap, and the function must be
// chosen. The second has only the message, which is then the action.
TEST(HitCache, ElDobleToqueDaLaFuncionAntesQueElMensajeYElPuntoLocal) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) {
    return raiz(caja(10, 20, 100, 50)
                    .on_double_tap(Nota{"mensaje"})
                    .on_double_tap_at([](float, float, float, float) { return std::optional<Nota>(); })
                    .double_tap_holds_click(true),
                caja(200, 20, 100, 50).on_double_tap(Nota{"solo mensaje"}));
  };
  a.en(10ms, [](Runtime<Pantalla>& rt, EventLoop&) {
    // Reads the cache of the frame already drawn by 10 ms; nothing is rebuilt here.
    const RenderCache& c = *ventana_de(rt.state).render_cache;
    auto h = helpers::double_tap_hit_from_cache(c, 15, 30);
    ASSERT_TRUE(h);
    EXPECT_TRUE(std::holds_alternative<tessuri_compositor::PointHandler>(h->action));
    // The point is relative to the node, 15 - 10 = 5 and 30 - 20 = 10, followed by the node's full
    // size.
    EXPECT_EQ((std::array<float, 4>{h->x, h->y, h->width, h->height}), (std::array<float, 4>{5, 10, 100, 50}));
    EXPECT_TRUE(h->holds_click);
    auto m = helpers::double_tap_hit_from_cache(c, 210, 30);
    ASSERT_TRUE(m);
    ASSERT_TRUE(std::holds_alternative<tessuri_compositor::AnyMsg>(m->action));
    EXPECT_EQ(std::get<tessuri_compositor::AnyMsg>(m->action).get<Nota>()->texto, "solo mensaje");
    // The first box ends at x = 110 and the second begins at 200, so 150 lies between them and
    // gives no hit.
    EXPECT_FALSE(helpers::double_tap_hit_from_cache(c, 150, 30));
  });
  ASSERT_TRUE(a.correr());
}

// 20 is the last code listed with a keyword of its own; 21, just past it, and 200 must fall back
// to default instead of reading outside the known codes.
TEST(Cursor, LosCodigosSonPalabrasClaveCss) {
  const std::vector<std::pair<uint8_t, std::string_view>> casos = {
      {0, "default"}, {1, "pointer"},  {5, "grab"},      {9, "no-drop"},  {13, "col-resize"},
      {18, "nwse-resize"}, {20, "zoom-out"}, {21, "default"}, {200, "default"}};
  // The code is a uint8_t, which a stream would print as a character; the conversion makes a
  // failure show the number.
  for (auto [c, css] : casos) EXPECT_EQ(cursor_css(c), css) << int(c);
}

}  // namespace
}  // namespace tessuri_ui::pruebas
