#pragma once
// The window's adapter on Linux desktops: the runtime's tree as ATK objects,
// put on the AT-SPI 2 bus by ATK's bridge. With a session bus it watches
// whether an assistive client listens (AT-SPI's IsEnabled or
// ScreenReaderEnabled); only then is the bridge started and a tree built,
// so a reader started after the window finds it, and nobody listening
// costs nothing but the watcher's sleeping thread.
//
//   auto a = crear_adaptador_atk(id, publicar, [] { return std::pair{0, 0}; });
//   ...each turn of the loop: Atencion a = atender();
#include <cstdint>
#include <memory>

#include "a11y/atk/arbol.hpp"
#include "eventloop/a11y_rt.hpp"

namespace tessuri_ui::a11y::atk {

// The ATK adapter when the process has a session bus and no other window
// holds it (the bridge is one per process), else the null adapter.
std::unique_ptr<eventloop::AdaptadorAccesible> crear_adaptador_atk(uint64_t ventana,
                                                                   eventloop::PublicarAccesible publicar,
                                                                   Arbol::Origen origen);

// What a turn of the loop found on the accessibility bus.
enum class Atencion {
  Nadie,     // no client listens to the live adapter
  Escucha,   // one listens; nothing was pending (come back soon)
  Conversa,  // requests were answered: the client's next one is on its way
};

// Runs what the bridge has pending on GLib's default context without
// blocking.
Atencion atender();

}  // namespace tessuri_ui::a11y::atk
