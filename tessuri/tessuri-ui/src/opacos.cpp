// Each type an Opaco holds has its release compiled here, once.
#include "opaco.hpp"

#include "eventloop/a11y_rt.hpp"
#include "eventloop/arranque.hpp"
#include "eventloop/plataforma.hpp"
#include "estado.hpp"
#include "estado_ventana.hpp"

namespace tessuri_ui {

template struct Soltar<EstadoVentana>;
template struct Soltar<Secundarias>;
template struct Soltar<DragState>;
template struct Soltar<eventloop::input::ArrastreNuevo>;
template struct Soltar<eventloop::PilaGpu>;
template struct Soltar<eventloop::AdaptadorAccesible>;
template struct Soltar<eventloop::Plataforma>;

}  // namespace tessuri_ui
