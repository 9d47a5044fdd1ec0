// The loop's turn, the user-event queue and the handle, with a recording
// handler over the scripted source.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "apoyo/arnes.hpp"
#include "eventloop/falsa.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace std::chrono_literals;

// Writes down each callback as a word, with the window's number for window events, so a test can
// compare a whole run with one list. Redraws are told apart from other events because their place
// in the turn is what the tests check.
struct Grabador final : Manejador {
  std::vector<std::string> vistos;
  // May be empty. When set, it runs after the redraw has been recorded, so anything it asks for
  // shows up later in the list.
  std::function<void(EventLoop&, uint64_t)> al_redibujar;
  void resumed(EventLoop&) override { vistos.push_back("resumed"); }
  void suspended(EventLoop&) override { vistos.push_back("suspended"); }
  void window_event(EventLoop& bucle, uint64_t v, EventoVentana e) override {
    if (std::holds_alternative<ev::RedrawRequested>(e)) {
      vistos.push_back("redraw " + std::to_string(v));
      if (al_redibujar) al_redibujar(bucle, v);
    } else {
      vistos.push_back("evento " + std::to_string(v));
    }
  }
  void user_events(EventLoop&) override { vistos.push_back("usuario"); }
  void about_to_wait(EventLoop&) override { vistos.push_back("about_to_wait"); }
};

// Windows 2, 1, 2 are asked for and the platform adds 1 again. The turn redraws each once, in the
// order first asked: 2, then 1. The focus event of window 3 is queued last but comes before both,
// since redraws wait until the turn's events have been delivered.
TEST(Turno, RedibujosAgrupadosPorVentanaAntesDeAboutToWait) {
  EventLoopGuionado bucle;
  Grabador g;
  bucle.en(1ms, EvAccion{[](Manejador&, EventLoop& bucle) {
         bucle.pedir_redibujo(2);
         bucle.pedir_redibujo(1);
         bucle.pedir_redibujo(2);
       }});
  bucle.en(1ms, EvVentana{1, ev::RedrawRequested{}});  // the platform's own joins them
  bucle.en(1ms, EvVentana{3, ev::Focused{true}});
  // One asked for while redrawing waits for the next turn, which polls.
  bool una_vez = false;
  // The flag limits this to one extra request. Without it every redraw of window 1 would ask for
  // another and the loop would keep polling.
  g.al_redibujar = [&](EventLoop& bucle, uint64_t v) {
    if (v == 1 && !una_vez) {
      una_vez = true;
      bucle.pedir_redibujo(1);
    }
  };
  ASSERT_TRUE(correr_bucle(bucle, g).has_value());
  // The first wait runs the clock to 1 ms.
  const std::vector<std::string> esperado = {"resumed",  "evento 3",      "redraw 2", "redraw 1",
                                             "about_to_wait", "redraw 1", "about_to_wait"};
  EXPECT_EQ(g.vistos, esperado);
  // The poll in the middle is the turn made for the redraw requested while redrawing; the waits
  // around it are for the scripted events and for the end of the script.
  const std::vector<Espera> esperas = {Espera::wait(), Espera::poll(), Espera::wait()};
  EXPECT_EQ(bucle.esperas(), esperas);
}

// The two events have different times, so each gets its own turn ending in about_to_wait. Resuming
// calls the same resumed callback as the start, so a handler must accept it more than once.
TEST(Turno, SuspenderYReanudarLleganAlManejador) {
  EventLoopGuionado bucle;
  Grabador g;
  bucle.en(1ms, EvSuspender{});
  bucle.en(2ms, EvReanudar{});
  ASSERT_TRUE(correr_bucle(bucle, g).has_value());
  EXPECT_EQ(g.vistos,
            (std::vector<std::string>{"resumed", "suspended", "about_to_wait", "resumed", "about_to_wait"}));
}

// A scripted run that polls forever would hang the test, so the source gives up and returns an
// error instead.
TEST(Turno, UnBucleQueNuncaEsperaTerminaConError) {
  EventLoopGuionado bucle;
  struct Sondeador final : Manejador {
    void resumed(EventLoop&) override {}
    void suspended(EventLoop&) override {}
    void window_event(EventLoop&, uint64_t, EventoVentana) override {}
    void user_events(EventLoop&) override {}
    // Set again at the end of each turn, so the loop does not go back to a wait that would advance
    // the clock.
    void about_to_wait(EventLoop& bucle) override { bucle.fijar_espera(Espera::poll()); }
  } m;
  // The first wait runs the clock to the first scripted event. This one, at 0 s, lets a turn reach
  // about_to_wait and start polling before the clock can move to 1 s.
  bucle.en(0s, EvAccion{[](Manejador&, EventLoop&) {}});
  bucle.en(1s, EvSuspender{});  // never reached: polling does not move the clock
  auto r = correr_bucle(bucle, m);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "guion: el bucle no dejó de sondear");
}

// The queue wakes the loop for the first item after it was last emptied; the other four of the
// burst ride on that wake. Taking the batch arms it again, so item 5 wakes a second time.
TEST(Cola, UnaRafagaDespiertaUnaVezYElLoteSaleEnOrden) {
  int despertares = 0;
  Cola<int> c([&] { ++despertares; });
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(c.enviar(i));
  EXPECT_EQ(despertares, 1);
  // The 99 shows that tomar replaces what the vector held instead of appending to it, and that
  // taking from an empty queue leaves the vector empty.
  std::vector<int> lote = {99};
  c.tomar(lote);
  EXPECT_EQ(lote, (std::vector<int>{0, 1, 2, 3, 4}));
  c.tomar(lote);
  EXPECT_TRUE(lote.empty());
  EXPECT_TRUE(c.enviar(5));
  EXPECT_EQ(despertares, 2);
  // Closing refuses new items without waking, and also discards those still queued: item 5 was
  // accepted but not taken, yet the next batch is empty.
  c.cerrar();
  EXPECT_FALSE(c.enviar(6));
  EXPECT_EQ(despertares, 2);
  EXPECT_TRUE(c.tomar().empty());
}

// Each thread sends its own range, h * 1000 to h * 1000 + 999, so together they cover 0 to 3999
// once. After sorting, a lost or repeated item shows as a position whose value differs from its
// index.
TEST(Cola, DesdeVariosHilosNadaSePierde) {
  // Atomic because several threads may run the wake function through enviar.
  std::atomic<int> despertares = 0;
  Cola<int> c([&] { ++despertares; });
  std::vector<std::jthread> hilos;
  for (int h = 0; h < 4; ++h)
    hilos.emplace_back([&, h] {
      for (int i = 0; i < 1000; ++i) c.enviar(h * 1000 + i);
    });
  std::vector<int> todos, lote;
  // Takes batches while the senders are still running, so sending and taking overlap. It ends only
  // once 4000 items have arrived.
  while (todos.size() < 4000) {
    c.tomar(lote);
    todos.insert(todos.end(), lote.begin(), lote.end());
  }
  // Destroying the jthreads joins them, so no sender is running when the results are checked.
  hilos.clear();
  std::sort(todos.begin(), todos.end());
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(todos[i], i);
  // How many sends share one wake depends on the timing of the threads, so only the lower bound is
  // fixed.
  EXPECT_GE(despertares.load(), 1);
}

// A proxy handle posts to a queue that its copies share, a headless one refuses with false, and a
// lifted one passes the event to a function.
TEST(Handle, TresClasesDeCanal) {
  using H = Handle<int>;
  auto cola = std::make_shared<Cola<UserEvent<int>>>([] {});
  H proxy = H::proxy(cola);
  H clon = proxy;
  EXPECT_TRUE(clon.enviar(3));
  EXPECT_TRUE(proxy.salir());
  auto lote = cola->tomar();
  ASSERT_EQ(lote.size(), 2u);
  EXPECT_EQ(std::get<UserEvent<int>::Mensaje>(lote[0].v).msg, 3);
  EXPECT_TRUE(std::holds_alternative<UserEvent<int>::Salir>(lote[1].v));
  EXPECT_FALSE(proxy.bandera);

  EXPECT_FALSE(H::headless().enviar(1));
  int llamadas = 0;
  // Adding the index plus one makes the call itself count even for variant 0; here 4 + 1 = 5 shows
  // one call with the right variant.
  H levantado = H::lifted([&](UserEvent<int> e) { llamadas += static_cast<int>(e.v.index()) + 1; });
  EXPECT_TRUE(levantado.minimizar(true));  // variant 4
  EXPECT_EQ(llamadas, 5);
}

// Each request of the handle posts its own variant, in the order the loop
// reads them.
TEST(UserEvent, DiezVariantesEnOrden) {
  using H = Handle<int>;
  // Adding or removing a variant stops the build here, so the list of calls below has to be
  // brought into line.
  static_assert(std::variant_size_v<decltype(UserEvent<int>::v)> == 10);
  std::vector<size_t> vistos;
  H h = H::lifted([&](UserEvent<int> e) { vistos.push_back(e.v.index()); });
  h.enviar(7);
  h.salir();
  h.abrir_ventana(1, "otra", 300, 200);
  h.cerrar_ventana(1);
  h.minimizar(true);
  h.pantalla_completa(true);
  h.despertar();
  h.accesibilidad({});
  h.archivo_soltado("/tmp/x");
  h.elegir_archivo();
  EXPECT_EQ(vistos, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Lacks only update, to show that App rejects a type without it.
struct SinUpdate {
  using Model = int;
  using Msg = int;
  static Model init(Handle<Msg>&) { return 0; }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
};

// Satisfies App and supplies some of the optional hooks but no title, so it shows both its own
// values and the default one.
struct PantallaEntera {
  using Model = int;
  using Msg = int;
  static Model init(Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, Handle<Msg>&) { return m; }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  static bool pantalla_completa_inicial() { return true; }
  // Returns the length of the path, so the 6 expected for /tmp/x proves that the path reached the
  // hook.
  static std::optional<Msg> on_file_drop(std::filesystem::path p) { return static_cast<int>(p.string().size()); }
  static tessuri_compositor::Color fondo() { return tessuri_compositor::Color::from_rgba8(0x0e, 0x10, 0x16); }
};

// The hooks functions use the application's own member when it has one and a default otherwise.
// The background packs red, green and blue from the high byte down, so 0x0e, 0x10, 0x16 become
// 0x0e1016; without the hook there is no colour at all.
TEST(App, ElContratoYSusGanchosPorDefecto) {
  static_assert(App<pruebas::Demo>);
  static_assert(!App<SinUpdate>);
  static_assert(App<PantallaEntera>);
  EXPECT_EQ(hooks::titulo<PantallaEntera>(), "tessuri");
  EXPECT_EQ(hooks::titulo<pruebas::Demo>(), "demo de tessuri");
  EXPECT_FALSE(hooks::pantalla_completa_inicial<pruebas::Demo>());
  EXPECT_EQ(hooks::on_file_drop<pruebas::Demo>("/tmp/x"), std::nullopt);
  EXPECT_EQ(hooks::on_file_drop<PantallaEntera>("/tmp/x"), 6);
  EXPECT_FALSE(hooks::view_overlay<pruebas::Demo>(pruebas::ModeloDemo{}).has_value());
  // The window's colour before the first frame, as the window system takes it.
  EXPECT_EQ(hooks::fondo<PantallaEntera>(), 0x0e1016u);
  EXPECT_EQ(hooks::fondo<pruebas::Demo>(), std::nullopt);
}

// The initial full screen is granted once per process, so the second window gets no request. The
// check runs in a child process so that this one-time state neither comes from nor leaks into
// other tests.
TEST(App, LaPantallaCompletaInicialUnaVezPorProceso) {
  auto h = tessuri_hal::pruebas::en_hijo([] {
    auto w1 = tessuri_hal::FakeWindow::create();
    auto w2 = tessuri_hal::FakeWindow::create();
    eventloop::aplicar_fullscreen_inicial<PantallaEntera>(*w1);
    eventloop::aplicar_fullscreen_inicial<PantallaEntera>(*w2);
    eventloop::aplicar_fullscreen_inicial<pruebas::Demo>(*w2);
    // The child reports through its exit status: 1 if the first window's requests are wrong, 2 if
    // the second received one.
    if (w1->pedidos() != std::vector<std::string>{"fullscreen 1"}) return 1;
    if (!w2->pedidos().empty()) return 2;
    return 0;
  });
  // WIFEXITED comes first because the exit status has meaning only when the child ended normally
  // and not by a signal.
  EXPECT_TRUE(WIFEXITED(h.estado) && WEXITSTATUS(h.estado) == 0) << h.stderr_;
}

}  // namespace
