// The secondary windows' list: opened and closed through user events, found
// by the window system's id or the application's key.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "opaco.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include "estado.hpp"
#include "estado_ventana.hpp"
#include "eventloop/plataforma.hpp"

namespace tessuri_ui::eventloop {

Opaco<Secundarias> crear_secundarias() { return hacer_opaco<Secundarias>(); }

// The index holds only until an entry is removed: once index 0 goes, what was at 1 is at 0.
std::optional<std::size_t> secundaria_de_id(const Secundarias& s, uint64_t id_ventana) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i].id_ventana == id_ventana) return i;
  }
  return std::nullopt;
}

std::size_t cuantas_secundarias(const Secundarias& s) { return s.size(); }

// The index has to come from secundaria_de_id or be below cuantas_secundarias.
SecondaryState& secundaria(Secundarias& s, std::size_t index) { return s[index]; }

uint64_t clave_de_secundaria(const Secundarias& s, std::size_t index) { return s.at(index).key; }

// Focuses the first window with the key; false tells the caller that none has it.
bool enfocar_secundaria(Secundarias& s, uint64_t key) {
  for (SecondaryState& sec : s) {
    if (sec.key == key) {
      sec.window->focus();
      return true;
    }
  }
  return false;
}

// The window joins the list only when both it and its surface exist: either failure is reported
// and leaves the list as it was. A key already in use is not refused here, and lookups by key stop
// at the first entry that has it.
void abrir_secundaria(Secundarias& s, EstadoVentana& st, const Plataforma& plataforma, EventLoop& bucle,
                      uint64_t key, std::string titulo, uint32_t ancho, uint32_t alto) {
  auto creada = bucle.crear_ventana({std::move(titulo), ancho, alto, true, std::nullopt});
  if (!creada) {
    tessuri_hal::aviso::escribir("open_window: no pude crear la ventana: {}", creada.error());
    return;
  }
  auto surface = plataforma.crear_surface(*st.gpu, creada->ventana);
  if (!surface) {
    tessuri_hal::aviso::escribir("open_window: no pude crear la surface: {}", tessuri_hal::texto(surface.error()));
    return;
  }
  bucle.pedir_redibujo(creada->id);
  SecondaryState sec;
  // The surface was made from this window, so the handle is moved into the entry only after that.
  sec.window = std::move(creada->ventana);
  sec.surface.emplace(std::move(*surface));
  sec.scene.emplace();
  sec.typesetter.emplace();
  sec.layout_tree.emplace();
  sec.key = key;
  sec.id_ventana = creada->id;
  s.push_back(std::move(sec));
}

// An unknown key does nothing. The return follows the erase at once because the loop's iterator
// may no longer be valid after it.
void cerrar_secundaria(Secundarias& s, uint64_t key) {
  for (auto it = s.begin(); it != s.end(); ++it) {
    if (it->key == key) {
      s.erase(it);
      return;
    }
  }
}

// The index must be below the list's size; the entries after it move down by one.
void quitar_secundaria(Secundarias& s, std::size_t index) {
  s.erase(s.begin() + static_cast<std::ptrdiff_t>(index));
}

void vaciar_secundarias(Secundarias& s) { s.clear(); }

void redimensionar_secundaria(SecondaryState& sec, uint32_t ancho, uint32_t alto) { sec.surface->resize(ancho, alto); }

}  // namespace tessuri_ui::eventloop
