#include "a11y/atk/adaptador.hpp"

#include <atk-bridge.h>
#include <glib.h>

#include <atomic>
#include <optional>
#include <utility>

#include "a11y/atk/escucha.hpp"
#include "a11y/atk/nodo.hpp"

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
        ventana_(ventana) {
    VIVO = this;
    // A client that starts listening asks for the whole tree; one that
    // stops leaves the loop without trees to build.
    escucha_.emplace([this](bool si) {
      escuchando_.store(si);
      if (si) publicar_(EventoAccesible{ventana_, eventloop::ArbolInicialPedido{}});
      else publicar_(EventoAccesible{ventana_, eventloop::AccesibilidadDesactivada{}});
    });
  }

  ~AdaptadorAtk() override {
    escucha_.reset();
    if (puente_) atk_bridge_adaptor_cleanup();
    VIVO = nullptr;
    RAIZ = nullptr;
  }

  bool activo() const override { return escuchando_.load() && !puente_fallido_; }

  // On the UI thread: the bridge comes up with the first tree a listening
  // client gets.
  void update_if_active(const eventloop::ConstruirArbol& construir) override {
    if (!activo() || !(puente_ || arrancar())) return;
    arbol_.aplicar(construir());
  }

  bool sirviendo() const { return puente_ && activo(); }

  static inline AdaptadorAtk* VIVO = nullptr;

 private:
  bool arrancar() {
    preparar_util();
    preparar_tipos();
    RAIZ = arbol_.aplicacion();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
      RAIZ = nullptr;
      puente_fallido_ = true;
      return false;
    }
    puente_ = true;
    return true;
  }

  eventloop::PublicarAccesible publicar_;
  Arbol arbol_;
  uint64_t ventana_;
  std::atomic<bool> escuchando_{false};
  bool puente_ = false;
  bool puente_fallido_ = false;
  // Last: it calls back into the members above from its thread.
  std::optional<EscuchaEstado> escucha_;
};

}  // namespace

std::unique_ptr<eventloop::AdaptadorAccesible> crear_adaptador_atk(uint64_t ventana,
                                                                   eventloop::PublicarAccesible publicar,
                                                                   Arbol::Origen origen) {
  if (AdaptadorAtk::VIVO == nullptr && hay_bus_de_sesion())
    return std::make_unique<AdaptadorAtk>(ventana, std::move(publicar), std::move(origen));
  return std::make_unique<eventloop::AdaptadorNulo>();
}

Atencion atender() {
  AdaptadorAtk* a = AdaptadorAtk::VIVO;
  if (a == nullptr || !a->sirviendo()) return Atencion::Nadie;
  int hechos = 0;
  while (hechos < 64 && g_main_context_iteration(nullptr, FALSE)) ++hechos;
  return hechos > 0 ? Atencion::Conversa : Atencion::Escucha;
}

}  // namespace tessuri_ui::a11y::atk
