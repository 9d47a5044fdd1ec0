#include "a11y/atk/adaptador.hpp"

#include <atk-bridge.h>
#include <glib.h>

#include <utility>

namespace tessuri_ui::a11y::atk {
namespace {

using eventloop::AccionPedida;
using eventloop::ActualizacionArbol;
using eventloop::EventoAccesible;

// The bridge is one per process and asks ATK for the root through the
// utility class: the live adapter's application object.
AtkObject* RAIZ = nullptr;

AtkObject* raiz() { return RAIZ; }
const gchar* toolkit() { return "tessuri"; }
const gchar* version() { return "1"; }

void preparar_util() {
  static bool hecho = false;
  if (hecho) return;
  hecho = true;
  auto* k = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  k->get_root = raiz;
  k->get_toolkit_name = toolkit;
  k->get_toolkit_version = version;
}

class AdaptadorAtk final : public eventloop::AdaptadorAccesible {
 public:
  AdaptadorAtk(uint64_t ventana, eventloop::PublicarAccesible publicar, Arbol::Origen origen)
      : publicar_(std::move(publicar)),
        arbol_(
            [this, ventana](eventloop::AccionAccesible a, uint64_t id) {
              publicar_(EventoAccesible{ventana, AccionPedida{a, id, std::nullopt}});
            },
            std::move(origen)),
        ventana_(ventana) {}

  // Up on the bus, and the first tree asked for at once: the client may
  // read it before any frame would otherwise push it.
  bool arrancar() {
    preparar_util();
    RAIZ = arbol_.aplicacion();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
      RAIZ = nullptr;
      return false;
    }
    VIVO = this;
    publicar_(EventoAccesible{ventana_, eventloop::ArbolInicialPedido{}});
    return true;
  }

  ~AdaptadorAtk() override {
    if (VIVO != this) return;
    atk_bridge_adaptor_cleanup();
    VIVO = nullptr;
    RAIZ = nullptr;
  }

  bool activo() const override { return true; }

  static inline AdaptadorAtk* VIVO = nullptr;

 protected:
  void recibir(ActualizacionArbol u) override { arbol_.aplicar(std::move(u)); }

 private:
  eventloop::PublicarAccesible publicar_;
  Arbol arbol_;
  uint64_t ventana_;
};

}  // namespace

std::unique_ptr<eventloop::AdaptadorAccesible> crear_adaptador_atk(uint64_t ventana,
                                                                   eventloop::PublicarAccesible publicar,
                                                                   Arbol::Origen origen) {
  if (AdaptadorAtk::VIVO == nullptr && cliente_escuchando()) {
    auto a = std::make_unique<AdaptadorAtk>(ventana, std::move(publicar), std::move(origen));
    if (a->arrancar()) return a;
  }
  return std::make_unique<eventloop::AdaptadorNulo>();
}

bool atender() {
  if (AdaptadorAtk::VIVO == nullptr) return false;
  for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  return true;
}

}  // namespace tessuri_ui::a11y::atk
