// The runtime over the scripted source: resume and suspend, user events,
// timers and wake-up modes, release order; no sleeping, no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "apoyo/apoyo.hpp"
#include "apoyo/arnes.hpp"
#include "estado_ventana.hpp"
#include "tessuri_ui/run.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::pruebas;
using tessuri_hal::pruebas::en_hijo;

// Turns an offset from the loop's start into the absolute wait the loop records. The deadlines
// below are written as plain durations, so hasta(a, 600ms) equals the recorded wait when the
// nearest deadline falls 600 ms after inicio().
Espera hasta(const Arnes& a, Reloj::duration d) { return Espera::wait_until(a.bucle.inicio() + d); }

// Resuming has to create the window hidden and show it after the accessibility adapter exists; the
// GPU objects and the model's init follow. The whole order is checked as one list of log entries,
// so a step that moves, repeats or disappears fails the comparison.
TEST(Bucle, ReanudarCreaOcultaAdaptadorMuestraHalSurfaceRendererEInit) {
  Arnes a;
  // The hook writes into the loop's own shared log, which gives "init" a position among the
  // window, adapter and GPU entries.
  Demo::en_init = [&](Handle<Paso>&) { a.bucle.registro_compartido()->push_back("init"); };
  // Seen before the first frame, which the first turn's redraw runs.
  bool visto = false;
  // A failed ASSERT in this lambda leaves the lambda, not the test. The visto flag, checked after
  // the run, shows that the step was reached at all.
  a.en(0ms, [&](Runtime<Demo>& rt, EventLoop&) {
    visto = true;
    ASSERT_TRUE(rt.state);
    const auto& st = ventana_de(rt.state);
    EXPECT_EQ(st.id_ventana, 1u);
    EXPECT_TRUE(st.gpu && st.surface && st.renderer && st.typesetter && st.layout_tree && st.layout_tree_aux &&
                st.scene);
    EXPECT_TRUE(rt.state->model.has_value());
    EXPECT_FALSE(st.render_cache || st.drag || st.pending_click || st.long_press || st.held_key || st.hover ||
                 st.focus);
    EXPECT_EQ(st.cursor_override, CURSOR_NONE);
    // Empty means that no frame has been encoded yet. A full frame sets it to true or false, so
    // empty and false are different states.
    EXPECT_EQ(st.passes_encoded, std::nullopt);
  });
  ASSERT_TRUE(a.correr());
  EXPECT_TRUE(visto);
  const std::vector<std::string> esperado = {"ventana \"demo de tessuri\" 1280x800 oculta",
                                             "adaptador", "show", "hal", "surface", "renderer", "init"};
  auto r = a.bucle.registro();
  // Entries after the startup are cut off, since the turns that follow may log more. Taking the
  // minimum keeps resize from padding a short log with empty strings: a log of five entries stays
  // at five and the mismatch is plain.
  r.resize(std::min(r.size(), esperado.size()));
  EXPECT_EQ(r, esperado);
  ASSERT_TRUE(a.rt->state);
  // The first redraw was asked for at the resume, so the first turn polls.
  ASSERT_FALSE(a.bucle.esperas().empty());
  EXPECT_EQ(a.bucle.esperas().front(), Espera::poll());
}

// Each case runs in a child process because a failed startup ends the whole process. The child
// returns 0 if the startup goes through, so exit code 101 can't come from the lambda itself, and
// stderr must hold the expected text and nothing else.
TEST(Bucle, ElFalloDeCadaPasoDelArranqueParaConSuTextoY101) {
  struct Caso {
    const char* que;
    std::function<void(Arnes&)> preparar;
    const char* texto;
  };
  const Caso casos[] = {
      {"ventana", [](Arnes& a) { a.bucle.fallar_ventana("sin servidor X"); }, "create window: sin servidor X\n"},
      {"hal",
       [](Arnes& a) {
         // The factory is replaced before the run, so the resume gets the error in place of a HAL.
         // The text expected here is the error's short name, NoAdapter, while a failed rebuild
         // prints the same error as a sentence.
         a.rt->plataforma->crear_hal = [](auto) { return std::unexpected(tessuri_hal::HalError::no_adapter()); };
       },
       "hal: NoAdapter\n"},
      {"headless", [](Arnes& a) { a.rt->handle = Handle<Paso>::headless(); }, "resumed sin event loop real\n"},
      {"lifted", [](Arnes& a) { a.rt->handle = Handle<Paso>::lifted([](auto) {}); },
       "el runtime nunca corre con un handle lifteado\n"},
  };
  for (const auto& c : casos) {
    auto h = en_hijo([&] {
      Arnes a;
      c.preparar(a);
      a.correr();
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(h.estado)) << c.que;
    EXPECT_EQ(WEXITSTATUS(h.estado), 101) << c.que;
    EXPECT_EQ(h.stderr_, c.texto) << c.que;
  }
}

// On release the handle goes first, then the window closes, then the model is dropped, and the
// adapter goes last. The test lets the loop finish normally and destroys the runtime by hand, so
// the log's tail belongs to that destruction.
TEST(Bucle, ElOrdenDeLiberacionAlSalir) {
  Arnes a;
  std::weak_ptr<tessuri_hal::Window> ventana;
  auto reg = a.bucle.registro_compartido();
  Demo::al_soltar = [&] { return std::string(ventana.expired() ? "ventana=cerrada" : "ventana=abierta"); };
  // A weak pointer observes the window without keeping it open. A shared one held by the test
  // would delay the close and spoil the order under test.
  a.en(1ms, [&](Runtime<Demo>& rt, EventLoop&) { ventana = ventana_de(rt.state).window; });
  // The handle is released first: a lifted one logs its callback's end.
  struct Aviso {
    std::shared_ptr<std::vector<std::string>> r;
    ~Aviso() { r->push_back("handle soltado"); }
  };
  ASSERT_TRUE(a.correr());
  auto proxy = a.cola;
  // The temporary passed to make_shared is copied and then destroyed, so one "handle soltado" is
  // logged right here, before the runtime is released.
  auto aviso = std::make_shared<Aviso>(Aviso{reg});
  a.rt->handle = Handle<Paso>::lifted([aviso](auto) {});
  // From here on the handle's callback owns the last reference. The destructor of Aviso therefore
  // runs at the moment the handle lets go of its callback.
  aviso.reset();
  Registro::global().reiniciar();
  // The model's own hook is replaced so that its destruction goes to the loop's log, next to the
  // handle and the adapter, together with whether the window was still open.
  a.rt->state->model->al_soltar = [&] {
    reg->push_back(std::string("modelo soltado ") + (ventana.expired() ? "ventana=cerrada" : "ventana=abierta"));
    return std::string();
  };
  a.rt.reset();
  auto r = a.bucle.registro();
  // Comparing the last three entries skips the startup's entries and the early "handle soltado"
  // left by the temporary above.
  std::vector<std::string> final(r.end() - 3, r.end());
  EXPECT_EQ(final, (std::vector<std::string>{"handle soltado", "modelo soltado ventana=cerrada", "adaptador soltado"}));
}

// Messages that arrive with no live state are taken and dropped, while the model itself is carried
// over a suspend. The sum shows both: 2 before the suspend plus 5 after the second resume gives 7,
// and any of the dropped 100, 30 or 40 would change it.
TEST(Bucle, MensajesSinEstadoSePierdenYElModeloSobreviveALaSuspension) {
  Arnes a;
  // Before the first resume: dropped, update not called.
  a.handle().enviar(Paso{100});
  a.rt->user_events(a.bucle);
  // The queue is empty although there was no state to update: the message was consumed. Left in
  // the queue, it would reach the model after the first resume.
  EXPECT_TRUE(a.cola->tomar().empty());
  a.en(1ms, [](Runtime<Demo>& rt, EventLoop&) { rt.handle.enviar(Paso{2}); });
  a.bucle.en(10ms, EvSuspender{});
  // Between suspend and resume the state is gone and the model waits in stashed_model with its sum
  // intact. The two messages take different ways in, through the queue and straight through
  // dispatch_model, and both have to be lost.
  a.en(11ms, [](Runtime<Demo>& rt, EventLoop& bucle) {
    EXPECT_FALSE(rt.state);
    EXPECT_EQ(rt.stashed_model->suma, 2);
    rt.handle.enviar(Paso{30});   // lost
    rt.dispatch_model(bucle, Paso{40});  // lost too
  });
  a.bucle.en(20ms, EvReanudar{});
  a.bucle.en(21ms, EvReanudar{});  // a second resume while running changes nothing
  a.en(30ms, [](Runtime<Demo>& rt, EventLoop&) { rt.handle.enviar(Paso{5}); });
  ASSERT_TRUE(a.correr());
  // A single "init" shows that the second resume puts the stashed model back and doesn't build a
  // new one.
  EXPECT_EQ(Registro::global().lineas(), (std::vector<std::string>{"init", "update 2", "update 5"}));
  ASSERT_TRUE(a.rt->state);
  EXPECT_EQ(a.rt->state->model->suma, 7);
  EXPECT_FALSE(a.rt->stashed_model);
  // Two windows, one per resume; the first was closed at the suspend.
  ASSERT_EQ(a.bucle.ventanas().size(), 2u);
  EXPECT_EQ(ventana_de(a.rt->state).id_ventana, 2u);
  auto r = a.bucle.registro();
  // The first window's adapter went at the suspend. The second is still alive because the runtime
  // hasn't been released yet.
  EXPECT_EQ(std::count(r.begin(), r.end(), "adaptador soltado"), 1);
}

// The handle's size must be ready by the time init runs and must be current at each update. It has
// no value before the first resume nor after a suspend.
TEST(Bucle, ElHandleDaElTamanoDeLaSuperficieEnInitYEnCadaUpdate) {
  Arnes a;
  std::vector<std::optional<std::pair<uint32_t, uint32_t>>> vistos;
  EXPECT_EQ(a.handle().tamano_superficie(), std::nullopt);
  Demo::en_init = [&](Handle<Paso>& h) { vistos.push_back(h.tamano_superficie()); };
  Demo::en_update = [&](const ModeloDemo&, const Paso&, Handle<Paso>& h) { vistos.push_back(h.tamano_superficie()); };
  std::pair<uint32_t, uint32_t> inicial{};
  a.en(1ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    inicial = {ventana_de(rt.state).surface->width(), ventana_de(rt.state).surface->height()};
    // The surface is resized directly, with no window event, so the 900x700 seen in the update has
    // to come from the surface's present size and not from a remembered event.
    ventana_de(rt.state).surface->resize(900, 700);
    rt.dispatch_model(bucle, Paso{1});
  });
  a.bucle.en(10ms, EvSuspender{});
  ASSERT_TRUE(a.correr());
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_NE(inicial.first, 0u);
  EXPECT_EQ(vistos[0], inicial);
  EXPECT_EQ(vistos[1], (std::pair<uint32_t, uint32_t>{900, 700}));
  // A copy shares the reading; a suspend drops it.
  Handle<Paso> copia = a.handle();
  EXPECT_EQ(copia.tamano_superficie(), std::nullopt);
}

// Two paths reach the model's update: dispatch_model for messages and actualizar_modelo for drags.
// A refresh of the size done in just one of them would leave the other with the old reading.
TEST(Bucle, CadaCaminoDeUpdateVeElTamanoTrasUnResize) {
  // A message and a drag's update (which keeps the render cache) alike.
  struct Caso {
    const char* que;
    std::function<void(Runtime<Demo>&, EventLoop&)> actualizar;
  };
  const std::vector<Caso> casos{
      {"mensaje", [](Runtime<Demo>& rt, EventLoop& bucle) { rt.dispatch_model(bucle, Paso{1}); }},
      {"arrastre",
       [](Runtime<Demo>& rt, EventLoop&) { eventloop::input::actualizar_modelo(rt, tessuri_compositor::AnyMsg(Paso{1})); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Arnes a;
    std::optional<std::pair<uint32_t, uint32_t>> visto;
    Demo::en_update = [&](const ModeloDemo&, const Paso&, Handle<Paso>& h) { visto = h.tamano_superficie(); };
    a.en(1ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
      ventana_de(rt.state).surface->resize(900, 700);
      c.actualizar(rt, bucle);
    });
    a.bucle.en(10ms, EvSuspender{});
    ASSERT_TRUE(a.correr());
    EXPECT_EQ(visto, (std::pair<uint32_t, uint32_t>{900, 700}));
  }
}

TEST(Bucle, UnMensajeAplicadoPideRedibujoYSueltaElRenderCache) {
  Arnes a;
  a.en(1ms, [](Runtime<Demo>& rt, EventLoop& bucle) {
    // The cache is filled and the pending redraws are emptied before the message is applied. What
    // is seen afterwards, no cache and one request for window 1, can then be put down to the
    // message.
    ventana_de(rt.state).render_cache.emplace();
    bucle.tomar_redibujos();
    rt.dispatch_model(bucle, Paso{1});
    EXPECT_FALSE(ventana_de(rt.state).render_cache);
    EXPECT_EQ(bucle.tomar_redibujos(), std::vector<uint64_t>{1});
  });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(a.rt->state->model->updates, 1);
}

// A long press is armed by hand with its deadline at 500 ms. The loop has to sleep until that
// instant, deliver the message exactly then and clear the press.
TEST(Bucle, LongPressALos500ms) {
  Arnes a;
  std::optional<Reloj::duration> cuando;
  Demo::en_update = [&](const ModeloDemo&, const Paso& p, Handle<Paso>&) {
    if (p.valor == 7) cuando = a.bucle.ahora() - a.bucle.inicio();
  };
  a.en(0ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    PendingLongPress lp;
    lp.action = tessuri_compositor::AnyMsg(Paso{7});
    lp.deadline = bucle.ahora() + 500ms;
    ventana_de(rt.state).long_press = std::move(lp);
  });
  ASSERT_TRUE(a.correr());
  ASSERT_TRUE(cuando);
  EXPECT_EQ(*cuando, 500ms);
  EXPECT_FALSE(ventana_de(a.rt->state).long_press);
  auto e = a.bucle.esperas();
  // Checks how the loop got there: by a wait until the deadline and not by polling. The last
  // recorded wait has no limit, because with the press cleared no timer is left.
  EXPECT_NE(std::find(e.begin(), e.end(), hasta(a, 500ms)), e.end());
  EXPECT_EQ(e.back(), Espera::wait());
}

// A long press can carry a function in place of a ready message. It receives the point relative to
// the element and then the element's size, here 3, 4, 50 and 20, and returning no message leaves
// the update count at 0.
TEST(Bucle, LongPressConCallbackRecibePuntoYTamano) {
  Arnes a;
  std::vector<float> args;
  a.en(0ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    PendingLongPress lp;
    lp.action = std::make_shared<const std::function<std::optional<tessuri_compositor::AnyMsg>(float, float, float, float)>>(
        [&](float x, float y, float w, float h) -> std::optional<tessuri_compositor::AnyMsg> {
          args = {x, y, w, h};
          return std::nullopt;  // no message: nothing applied
        });
    lp.relative = {3, 4};
    lp.width = 50;
    lp.height = 20;
    lp.deadline = bucle.ahora() + 500ms;
    ventana_de(rt.state).long_press = std::move(lp);
  });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(args, (std::vector<float>{3, 4, 50, 20}));
  EXPECT_EQ(a.rt->state->model->updates, 0);
}

// A held click needs both its deadline and the button's release. The first deadline, 400 ms,
// passes without a release and nothing fires. At 450 ms the click is released and its deadline
// moved 100 ms on, so the message arrives at 550 ms.
TEST(Bucle, ElClickRetenidoSaleEnSuPlazo) {
  Arnes a;
  std::optional<Reloj::duration> cuando;
  Demo::en_update = [&](const ModeloDemo&, const Paso&, Handle<Paso>&) { cuando = a.bucle.ahora() - a.bucle.inicio(); };
  a.en(0ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    ventana_de(rt.state).pending_click =
        PendingClick{tessuri_compositor::AnyMsg(Paso{9}), bucle.ahora() + 400ms, {10, 10}, false};
  });
  // Not released yet: the deadline alone does not fire it.
  a.en(450ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    EXPECT_FALSE(cuando);
    ventana_de(rt.state).pending_click->released = true;
    ventana_de(rt.state).pending_click->deadline = bucle.ahora() + 100ms;
  });
  ASSERT_TRUE(a.correr());
  ASSERT_TRUE(cuando);
  EXPECT_EQ(*cuando, 550ms);
  EXPECT_FALSE(ventana_de(a.rt->state).pending_click);
}

// The repeats come 40 ms apart, and before each one the loop primes it and makes one polling turn.
TEST(Bucle, UnaRepeticionCebadaHaceSondearLaVuelta) {
  Arnes a;
  a.en(0ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    ventana_de(rt.state).held_key = std::pair{bucle.ahora() + 600ms, ev::KeyboardInput{0, 'a', 4, true, false}};
  });
  // The key is let go between the repeat at 680 ms and the one due at 720 ms. The wait until 720
  // ms is thus recorded but its repeat doesn't fire, and the loop falls back to a wait without
  // limit.
  a.en(700ms, [&](Runtime<Demo>& rt, EventLoop&) { ventana_de(rt.state).held_key.reset(); });
  ASSERT_TRUE(a.correr());
  auto e = a.bucle.esperas();
  // Due at 600 ms: primed, a poll turn, then the repeat fires and the next
  // deadline is 40 ms on.
  const std::vector<Espera> tramo = {hasta(a, 600ms), Espera::poll(), hasta(a, 640ms), Espera::poll(),
                                     hasta(a, 680ms), Espera::poll(), hasta(a, 720ms)};
  // The search wants the seven waits side by side, so an extra polling turn between two repeats
  // would fail it.
  auto it = std::search(e.begin(), e.end(), tramo.begin(), tramo.end());
  EXPECT_NE(it, e.end());
  EXPECT_EQ(e.back(), Espera::wait());
}

// When the system sends its own repeats the runtime must not add a timer, or the key would repeat
// twice. The held key is left set to the end, so a final wait without limit shows that its 600 ms
// deadline was ignored.
TEST(Bucle, ConRepeticionDelSistemaNoHayTemporizadorDeTecla) {
  Arnes a;
  a.en(0ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    ventana_de(rt.state).os_repeats = true;
    ventana_de(rt.state).held_key = std::pair{bucle.ahora() + 600ms, ev::KeyboardInput{}};
  });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(a.bucle.esperas().back(), Espera::wait());
  EXPECT_FALSE(ventana_de(a.rt->state).repeat_primed);
}

// The loop sleeps until the earliest deadline that can fire. With a long press at 500 ms, a key at
// 600 ms and a click at 400 ms, a released click gives 400 ms; an unreleased one doesn't count,
// which leaves 500 ms.
TEST(Bucle, EsperarHastaElPlazoMasCercano) {
  struct Caso {
    const char* que;
    bool largo, tecla, click, click_suelto;
    // No value stands for a wait without limit.
    std::optional<Reloj::duration> esperado;
  };
  const Caso casos[] = {
      {"los tres", true, true, true, true, 400ms},
      {"click sin soltar no cuenta", true, true, true, false, 500ms},
      {"solo la tecla", false, true, false, false, 600ms},
      {"nada", false, false, false, false, std::nullopt},
  };
  for (const auto& c : casos) {
    Arnes a;
    std::optional<Espera> vista;
    a.en(0ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
      auto& st = ventana_de(rt.state);
      if (c.largo) {
        PendingLongPress lp;
        lp.action = tessuri_compositor::AnyMsg(Paso{1});
        lp.deadline = bucle.ahora() + 500ms;
        st.long_press = std::move(lp);
      }
      if (c.tecla) st.held_key = std::pair{bucle.ahora() + 600ms, ev::KeyboardInput{}};
      if (c.click) st.pending_click = PendingClick{tessuri_compositor::AnyMsg(Paso{2}), bucle.ahora() + 400ms, {}, c.click_suelto};
      // The wait is computed by a direct call and read at once, before the loop's own next turn
      // sets another. The timers are then cleared so that none of them fires and the run ends with
      // no update.
      rt.about_to_wait(bucle);
      vista = bucle.espera();
      st.long_press.reset();
      st.held_key.reset();
      st.pending_click.reset();
    });
    ASSERT_TRUE(a.correr()) << c.que;
    ASSERT_TRUE(vista) << c.que;
    EXPECT_EQ(*vista, c.esperado ? hasta(a, *c.esperado) : Espera::wait()) << c.que;
  }
}

// A file request is answered at once with no path, so the future is ready without blocking, and
// neither it nor despertar reaches the model's update. What both leave behind are two wake-ups and
// extra turns of the loop.
TEST(Bucle, ElegirArchivoSeContestaConNadaYDespertarSoloDaUnaVuelta) {
  Arnes a;
  std::future<std::optional<std::filesystem::path>> respuesta;
  std::size_t vueltas_antes = 0;
  a.en(1ms, [&](Runtime<Demo>& rt, EventLoop&) {
    respuesta = rt.handle.elegir_archivo();
    vueltas_antes = a.bucle.vueltas();
  });
  a.en(2ms, [&](Runtime<Demo>& rt, EventLoop&) { rt.handle.despertar(); });
  ASSERT_TRUE(a.correr());
  ASSERT_TRUE(respuesta.valid());
  ASSERT_EQ(respuesta.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(respuesta.get(), std::nullopt);
  EXPECT_EQ(a.rt->state->model->updates, 0);
  EXPECT_EQ(a.bucle.despertares(), 2u);
  EXPECT_GT(a.bucle.vueltas(), vueltas_antes + 1);
}

// Each command of the handle reaches the window in order, and undoing one is sent as its own
// request with a 0.
TEST(Bucle, MinimizarYPantallaCompletaLleganALaVentana) {
  Arnes a;
  a.en(1ms, [](Runtime<Demo>& rt, EventLoop&) {
    rt.handle.minimizar(true);
    rt.handle.minimizar(false);
    rt.handle.pantalla_completa(true);
    rt.handle.pantalla_completa(false);
  });
  ASSERT_TRUE(a.correr());
  auto p = a.bucle.ventanas().at(0)->pedidos();
  // These entries depend on how many frames were drawn, so they are removed before comparing.
  std::erase(p, "pre_present");  // the frames'
  EXPECT_EQ(p, (std::vector<std::string>{"show", "minimized 1", "minimized 0", "fullscreen 1", "fullscreen 0"}));
}

// The step scripted at 5 s is a sentinel: it runs if the loop goes on after the exit request, and
// then fails the test. The same check covers the handle's salir and the window's close button.
TEST(Bucle, SalirYCerrarLaVentanaTerminanElBucle) {
  {
    Arnes a;
    a.en(1ms, [](Runtime<Demo>& rt, EventLoop&) { rt.handle.salir(); });
    a.en(5s, [](Runtime<Demo>&, EventLoop&) { ADD_FAILURE() << "el bucle siguió"; });
    ASSERT_TRUE(a.correr());
  }
  {
    Arnes a;
    a.bucle.en(1ms, EvVentana{1, ev::CloseRequested{}});
    a.en(5s, [](Runtime<Demo>&, EventLoop&) { ADD_FAILURE() << "el bucle siguió"; });
    ASSERT_TRUE(a.correr());
  }
}

// The adapter talks to the loop through a copy of its proxy, so its requests are handled in a
// later turn and not inside the call. The steps are therefore paired, one that asks and one that
// looks at the result.
TEST(Bucle, ElAdaptadorPideElArbolPorUnClonDelProxy) {
  Arnes a;
  std::vector<uint64_t> redibujos;
  a.en(1ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    bucle.tomar_redibujos();
    ventana_de(rt.state).invalidar_render();  // as after a message: no frame to publish
    a.bucle.adaptadores().at(0)->pedir_arbol_inicial();
  });
  // Posted through the proxy and handled on the loop before this step: with
  // no render cache yet, the next frame is to publish the tree.
  a.en(1ms, [&](Runtime<Demo>&, EventLoop& bucle) { redibujos = bucle.tomar_redibujos(); });
  a.en(2ms, [&](Runtime<Demo>&, EventLoop&) {
    a.bucle.adaptadores().at(0)->pedir_accion(AccionAccesible::Focus, 1005);
    a.bucle.adaptadores().at(0)->desactivar();
  });
  a.en(2ms, [&](Runtime<Demo>& rt, EventLoop& bucle) {
    EXPECT_FALSE(bucle.hay_redibujos());  // nothing mounted: nothing to act on
    EXPECT_EQ(ventana_de(rt.state).focus, std::nullopt);
  });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(redibujos, std::vector<uint64_t>{1});
  // Three requests, one for the tree in the first step and two in the later one, come to two
  // wake-ups.
  EXPECT_EQ(a.bucle.despertares(), 2u);
}

TEST(Toque, UnDedoALaVezEsElBotonIzquierdo) {
  using F = tessuri_compositor::GesturePhase;
  // The y coordinate is twice x, so a swapped or dropped coordinate shows up in the comparison.
  auto toque = [](uint64_t id, F f, double x) { return ev::Touch{7, id, f, x, 2 * x}; };
  auto mover = [](double x) { return EventoVentana{ev::CursorMoved{7, x, 2 * x}}; };
  auto boton = [](bool p) { return EventoVentana{ev::MouseInput{7, p, ev::Boton::Left}}; };
  // Hides, inside this test, the message type of the same name. Each row gives a touch, the window
  // events it must turn into and the active finger afterwards.
  struct Paso {
    ev::Touch t;
    std::vector<EventoVentana> esperado;
    std::optional<uint64_t> activo;
  };
  const std::vector<Paso> pasos = {
      {toque(1, F::Moved, 1), {}, std::nullopt},                 // a move without an active touch
      {toque(1, F::Started, 1), {mover(1), boton(true)}, 1},
      {toque(2, F::Started, 5), {}, 1},                          // a second finger
      {toque(2, F::Moved, 6), {}, 1},
      {toque(1, F::Moved, 3), {mover(3)}, 1},
      {toque(1, F::Started, 4), {mover(4), boton(true)}, 1},     // the active one starting again
      {toque(2, F::Ended, 6), {}, 1},
      {toque(1, F::Ended, 5), {mover(5), boton(false)}, std::nullopt},
      {toque(1, F::Ended, 5), {}, std::nullopt},
      {toque(3, F::Started, 8), {mover(8), boton(true)}, 3},
      {toque(3, F::Ended, 9), {mover(9), boton(false)}, std::nullopt},
  };
  // One value is carried through all the rows, so their order matters. Finger 2 is ignored because
  // row two left finger 1 active, and finger 3 is accepted because finger 1 has ended by then.
  std::optional<uint64_t> activo;
  for (std::size_t i = 0; i < pasos.size(); ++i) {
    EXPECT_EQ(emular_toque(activo, pasos[i].t), pasos[i].esperado) << "paso " << i;
    EXPECT_EQ(activo, pasos[i].activo) << "paso " << i;
  }
}

// The second finger, 12, leaves 11 as the active one. The suspend has to clear it: a finger whose
// end is never seen would otherwise stay active and the touches of other fingers would be ignored.
TEST(Toque, ElRuntimeGuardaElToqueActivoYLaSuspensionLoOlvida) {
  Arnes a;
  a.bucle.en(1ms, EvVentana{1, ev::Touch{0, 11, tessuri_compositor::GesturePhase::Started, 5, 5}});
  a.bucle.en(2ms, EvVentana{1, ev::Touch{0, 12, tessuri_compositor::GesturePhase::Started, 6, 6}});
  a.en(3ms, [](Runtime<Demo>& rt, EventLoop&) { EXPECT_EQ(rt.active_touch, 11u); });
  a.bucle.en(4ms, EvSuspender{});
  a.en(5ms, [](Runtime<Demo>& rt, EventLoop&) { EXPECT_EQ(rt.active_touch, std::nullopt); });
  ASSERT_TRUE(a.correr());
}

}  // namespace

namespace {

// A loop that fails while running ends the process with code 3, apart from the 101 of a failed
// startup. The child's own return is 0, so a 3 shows that correr_hasta_el_fin did not simply
// return.
TEST(Bucle, UnBucleQueTerminaConErrorEscribeSuLineaYSaleConTres) {
  auto h = en_hijo([] {
    EventLoopGuionado bucle;
    bucle.en(1ms, EvAccion{[&bucle](Manejador&, EventLoop&) { bucle.fallar("el servidor se fue"); }});
    correr_hasta_el_fin<Demo>(bucle);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado));
  EXPECT_EQ(WEXITSTATUS(h.estado), 3);
  const std::string linea = "tessuri-ui · el event loop terminó con error: el servidor se fue\n";
  // Without this check a shorter stderr would make the subtraction below wrap around and substr
  // throw. Just the end is compared, since other lines may come before it.
  ASSERT_GE(h.stderr_.size(), linea.size());
  EXPECT_EQ(h.stderr_.substr(h.stderr_.size() - linea.size()), linea) << h.stderr_;
}

// A normal close lets correr_hasta_el_fin return to its caller. The child then looks at the
// window's slot, which stays in the list but is null once the window is gone, and reports 1 if it
// is still open.
TEST(Bucle, ElCierreTerminaConCeroYTodoSeSuelta) {
  auto h = en_hijo([] {
    EventLoopGuionado bucle;
    bucle.en(1ms, EvVentana{1, ev::CloseRequested{}});
    correr_hasta_el_fin<Demo>(bucle);
    return bucle.ventanas().at(0) == nullptr ? 0 : 1;  // the window went with the state
  });
  ASSERT_TRUE(WIFEXITED(h.estado));
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
}

}  // namespace
