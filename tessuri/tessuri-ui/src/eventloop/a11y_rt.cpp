/*
 * Names the accessibility roles and implements the adapter that records instead of talking to a
 * platform. Each request method updates the active flag where it needs to, then publishes an event
 * tagged with the window's id, so whoever handles the event already sees the new state.
 */
#include "eventloop/a11y_rt.hpp"

namespace tessuri_ui::eventloop {

std::string_view texto(RolAccesible r) {
  // Indexed by the enum's value, so the order must match RolAccesible: MultilineTextbox is 29 and
  // finds the second "textbox", Splitter is 31 and finds "separator".
  static constexpr std::string_view NOMBRES[] = {
      "button",   "textbox",     "heading",  "checkbox", "label",    "link",    "menuitem",
      "tab",      "img",         "slider",   "group",    "tablist",  "toolbar", "menubar",
      "menu",     "list",        "listitem", "tree",     "treeitem", "table",   "row",
      "cell",     "columnheader", "progressbar", "alert", "status",  "tooltip", "switch",
      "dialog",   "textbox",     "terminal", "separator", "generic", "window",
  };
  return NOMBRES[static_cast<size_t>(r)];
}

AdaptadorGrabado::AdaptadorGrabado(uint64_t ventana, PublicarAccesible publicar,
                                   std::shared_ptr<std::vector<std::string>> registro)
    : ventana_(ventana), publicar_(std::move(publicar)), registro_(std::move(registro)) {
  if (registro_) registro_->push_back("adaptador");
}

AdaptadorGrabado::~AdaptadorGrabado() {
  if (registro_) registro_->push_back("adaptador soltado");
}

void AdaptadorGrabado::pedir_arbol_inicial() {
  // Set before publishing, because update_if_active drops a tree while the adapter is inactive.
  activo_ = true;
  publicar_(EventoAccesible{ventana_, ArbolInicialPedido{}});
}

void AdaptadorGrabado::pedir_accion(AccionAccesible accion, uint64_t objetivo, std::optional<std::string> datos) {
  publicar_(EventoAccesible{ventana_, AccionPedida{accion, objetivo, std::move(datos)}});
}

void AdaptadorGrabado::desactivar() {
  activo_ = false;
  publicar_(EventoAccesible{ventana_, AccesibilidadDesactivada{}});
}

}  // namespace tessuri_ui::eventloop
