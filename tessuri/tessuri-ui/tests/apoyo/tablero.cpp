/*
 * Feeds scripted input to the loop as window events and logs each message the model gets with the
 * loop's clock. The update finds that clock through a static pointer, set by the harness's
 * constructor and cleared by its destructor, so two harnesses alive at once would share it.
 */
#include "apoyo/tablero.hpp"

#include <chrono>

namespace tessuri_ui::pruebas {

ModeloPizarra Pizarra::update(ModeloPizarra m, Nota n, Handle<Nota>&) {
  const auto ms = bucle ? std::chrono::duration_cast<std::chrono::milliseconds>(bucle->ahora() - bucle->inicio()).count()
                        : 0;
  m.log.push_back(n.texto + "@" + std::to_string(ms));
  return m;
}

Tablero::Tablero() {
  *rt->plataforma = plataforma_registrada(bucle.registro_compartido());
  Pizarra::bucle = &bucle;
  // The hooks are static and outlive a harness; clearing them keeps an earlier test's screen out,
  // so a test sets its view after constructing this.
  Pizarra::vista = nullptr;
  Pizarra::overlay = nullptr;
}

Tablero::~Tablero() { Pizarra::bucle = nullptr; }

void Tablero::mover(eventloop::Reloj::duration t, double x, double y) { ventana(t, eventloop::ev::CursorMoved{0, x, y}); }
void Tablero::boton(eventloop::Reloj::duration t, eventloop::ev::Boton b, bool pulsado) {
  ventana(t, eventloop::ev::MouseInput{0, pulsado, b});
}
void Tablero::click(eventloop::Reloj::duration t, double x, double y) {
  mover(t, x, y);
  boton(t, eventloop::ev::Boton::Left, true);
  boton(t + std::chrono::milliseconds(30), eventloop::ev::Boton::Left, false);
}
void Tablero::rueda(eventloop::Reloj::duration t, float dx, float dy, bool pixeles) {
  ventana(t, eventloop::ev::MouseWheel{0, dx, dy, pixeles});
}
void Tablero::ctrl(eventloop::Reloj::duration t, bool pulsado) {
  tessuri_entrada::Modifiers m;
  m.ctrl = pulsado;
  ventana(t, eventloop::ev::ModifiersChanged{m});
}
std::vector<std::string> Tablero::log() const {
  if (!rt->state || !rt->state->model) return {"sin modelo"};
  return rt->state->model->log;
}

}  // namespace tessuri_ui::pruebas
