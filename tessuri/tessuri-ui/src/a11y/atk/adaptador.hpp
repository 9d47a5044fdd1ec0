#pragma once
// The window's adapter on Linux desktops: the runtime's tree as ATK objects,
// put on the AT-SPI 2 bus by ATK's bridge. It is made only when an
// assistive client is listening (AT-SPI's IsEnabled or ScreenReaderEnabled);
// otherwise the null adapter stands in and nothing is loaded or built.
//
//   auto a = crear_adaptador_atk(id, publicar, [] { return std::pair{0, 0}; });
//   ...each turn of the loop: bool vivo = atender();
#include <cstdint>
#include <memory>

#include "a11y/atk/arbol.hpp"
#include "tessuri_ui/detail/eventloop/a11y_rt.hpp"

namespace tessuri_ui::a11y::atk {

// Whether a client asked the session for accessibility.
bool cliente_escuchando();

// The ATK adapter when a client listens and the bridge comes up, else the
// null adapter.
std::unique_ptr<eventloop::AdaptadorAccesible> crear_adaptador_atk(uint64_t ventana,
                                                                   eventloop::PublicarAccesible publicar,
                                                                   Arbol::Origen origen);

// Runs what the bridge has pending on GLib's default context without
// blocking; true while an ATK adapter lives (the loop then must come back
// soon to answer the bus).
bool atender();

}  // namespace tessuri_ui::a11y::atk
