#include "tessuri_widget_nodegraph/vista.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_widget_nodegraph/wires.hpp"
#include "visible.hpp"

namespace tessuri_widget_nodegraph {

namespace {

using namespace tessuri_layout::motor;
using tessuri_compositor::Border;
using tessuri_compositor::DragHandler;
using tessuri_compositor::Shadow;

constexpr uint8_t ROL_LISTITEM = 16;
// How far the pointer may stray from the press before a press is no longer
// a click: the runtime's own click tolerance.
constexpr float TOLERANCIA_CLIC = 6.0f;
constexpr float LADO_ASA = 10.0f;
// The focus keys of node boxes, above any an application gives its own
// views: node id + FOCO_NODO.
constexpr uint64_t FOCO_NODO = uint64_t{1} << 62;

Estilo absoluto(float left, float top, Dimension w, Dimension h) {
  Estilo s;
  s.position = Position::Absolute;
  s.inset.left = length(left);
  s.inset.top = length(top);
  s.size = {w, h};
  return s;
}

template <class F>
DragHandler arrastre(F&& f) {
  return compartir<std::optional<AnyMsg>(DragPhase, float, float)>(std::forward<F>(f));
}

// A drag that is a click until the pointer has gone more than the click
// tolerance from the press, and a pan from then on: the held movement goes
// out as one pan, every later move as its own. A press that never strays
// that far sends `clic` at the release.
DragHandler pan_o_clic(Compartido<std::optional<AnyMsg>(DragPhase, float, float)> pan, std::optional<AnyMsg> clic) {
  struct Estado {
    float dx = 0;
    float dy = 0;
    bool panea = false;
  };
  auto estado = std::make_shared<Estado>();
  return arrastre([pan = std::move(pan), clic = std::move(clic), estado](DragPhase fase, float dx,
                                                                         float dy) -> std::optional<AnyMsg> {
    Estado& e = *estado;
    if (fase == DragPhase::Move) {
      if (e.panea) return (*pan)(DragPhase::Move, dx, dy);
      e.dx += dx;
      e.dy += dy;
      if (std::hypot(e.dx, e.dy) <= TOLERANCIA_CLIC) return std::nullopt;
      e.panea = true;
      return (*pan)(DragPhase::Move, e.dx, e.dy);
    }
    bool paneaba = e.panea;
    e = Estado{};  // the next drag starts afresh
    if (paneaba) return (*pan)(DragPhase::End, dx, dy);
    return clic;
  });
}

DragHandler sin_mensaje() {
  return arrastre([](DragPhase, float, float) -> std::optional<AnyMsg> { return std::nullopt; });
}

// A text leaf; the compositor paints a node's text from its own origin.
AnyView texto(std::string t, float size, Color c, uint8_t alignment) {
  AnyView v;
  tessuri_compositor::poner_texto(v, std::move(t), size, c, alignment);
  return v;
}

struct RectNodo {
  uint32_t id;
  float x, y, w, h;
};

}  // namespace

NodegraphMetrics metricas_escaladas(const NodegraphMetrics& m, float z) {
  NodegraphMetrics s = m;
  s.corner_radius = m.corner_radius * double(z);
  s.node_width = m.node_width * z;
  s.header_height = m.header_height * z;
  s.row_height = m.row_height * z;
  s.pin_radius = m.pin_radius * z;
  s.pin_label_size = m.pin_label_size * z;
  s.title_size = m.title_size * z;
  s.wire_width = m.wire_width * z;
  s.shadow_blur = m.shadow_blur * z;
  return s;
}

AnyView pin_view(const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node, const NodegraphMetrics& m,
                 uint16_t index, bool input) {
  const float R = m.row_height, r = m.pin_radius;
  AnyView fila;
  fila.style = absoluto(0, R * float(index), percent(1), length(R));

  const std::string& etiqueta = input ? node.entradas[index] : node.salidas[index];
  AnyView label = texto(etiqueta, m.pin_label_size, descripcion.palette.pin_label_fg, input ? 0 : 2);
  const float margen = 2 * r + 4;
  label.style.position = Position::Absolute;
  label.style.inset = {length(margen), length(margen), length(0), length(0)};

  AnyView punto;
  punto.style = absoluto(0, (R - 2 * r) / 2, length(2 * r), length(2 * r));
  punto.corner_radius = r;
  if (input) {
    punto.style.inset.left = length(-r);
    punto.fill = descripcion.palette.pin_in;
    const uint32_t id = node.id;
    if (descripcion.on_connect)
      punto.raro().on_drop = compartir<std::optional<AnyMsg>(uint64_t)>(
          [conectar = descripcion.on_connect, id, index](uint64_t carga) {
            return (*conectar)(nodo_de_carga(carga), pin_de_carga(carga), id, index);
          });
    punto.raro().drop_hover_fill = descripcion.palette.drop_hover;
  } else {
    punto.style.inset.left = automatica();
    punto.style.inset.right = length(-r);
    punto.fill = descripcion.palette.pin_out;
    punto.raro().draggable = sin_mensaje();
    punto.raro().drag_payload = carga_pin(node.id, index);
  }
  fila.children.push_back(std::move(label));
  fila.children.push_back(std::move(punto));
  return fila;
}

void poner_caja_accesible(AnyView& caja, const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node,
                          const NodegraphMetrics& m, float height) {
  const uint32_t id = node.id;
  caja.style = absoluto(node.x, node.y, length(m.node_width), length(height));
  tessuri_compositor::poner_rol(caja, ROL_LISTITEM);
  tessuri_compositor::poner_aria_label(caja, node.titulo);
  tessuri_compositor::poner_aria_checked(caja, descripcion.selected ? descripcion.selected(id) : false);
  // The click message serves a press from assistive technology, and the
  // focus key lets Tab reach the node.
  if (descripcion.on_select)
    if (std::optional<AnyMsg> clic = (*descripcion.on_select)(id)) caja.on_click = std::move(*clic);
  caja.focus_key = FOCO_NODO + id;
}

AnyView caja_accesible(const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node, const NodegraphMetrics& m,
                       float height) {
  AnyView caja;
  poner_caja_accesible(caja, descripcion, node, m, height);
  return caja;
}

AnyView node_view(const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node, const NodegraphMetrics& m, float z,
                  float height, std::optional<std::pair<AnyView, float>> cuerpo) {
  const uint32_t id = node.id;
  AnyView caja = caja_accesible(descripcion, node, m, height);
  const bool seleccionado = caja.semantics->checked == tessuri_compositor::TRI_TRUE;
  std::optional<AnyMsg> secundario = descripcion.on_secondary ? (*descripcion.on_secondary)(id) : std::nullopt;
  std::optional<NodeTint> tinte = descripcion.tint ? descripcion.tint(id) : std::nullopt;
  Color fondo = descripcion.palette.node_bg, cabecera = descripcion.palette.header_bg,
        titulo = descripcion.palette.title_fg;
  if (tinte) {
    fondo = tinte->body.value_or(fondo);
    cabecera = tinte->header.value_or(cabecera);
    titulo = tinte->title.value_or(titulo);
  }

  // Header: the title is its child, so the inner spacing moves it.
  AnyView header;
  header.style.size = {percent(1), length(m.header_height)};
  header.style.flex_shrink = 0;
  header.style.padding.left = length(8);
  header.style.padding.right = length(8);
  header.fill = cabecera;
  AnyView t = texto(node.titulo, m.title_size, titulo, 0);
  // The header's inner box from the start, so layout asks the title only
  // for its height at that width, not for the widths its text would like
  // (each question shapes it, and a zoom step gives every title a new size).
  t.style.flex_grow = 1;
  t.style.size = {percent(1), percent(1)};
  t.style.min_size.width = length(0);
  // One line inside the header: a title too long for the box ends in "…",
  // a single long name cut between graphemes.
  tessuri_compositor::poner_elipsis(t, 1);
  t.text->break_anywhere = true;
  header.children.push_back(std::move(t));
  if (descripcion.on_move)
    header.raro().draggable = arrastre([mover = descripcion.on_move, id, z](DragPhase fase, float dx, float dy) {
      return (*mover)(id, fase, dx / z, dy / z);
    });
  if (secundario) header.raro().on_right_click = std::move(*secundario);

  // Pin rows, inputs then outputs, each list counting from 0.
  const float alto_cuerpo = cuerpo ? cuerpo->second : 0.0f;
  AnyView filas;
  filas.style.size = {percent(1), length(m.node_height(node.entradas.size(), node.salidas.size()) - m.header_height)};
  filas.style.flex_shrink = 0;
  for (size_t i = 0; i < node.entradas.size(); ++i)
    filas.children.push_back(pin_view(descripcion, node, m, uint16_t(i), true));
  for (size_t i = 0; i < node.salidas.size(); ++i)
    filas.children.push_back(pin_view(descripcion, node, m, uint16_t(i), false));

  caja.style.flex_direction = FlexDirection::Column;
  caja.fill = fondo;
  caja.corner_radius = m.corner_radius;
  caja.children.push_back(std::move(header));
  caja.children.push_back(std::move(filas));
  if (cuerpo) {
    // As high as the callback said; as wide as the node unless it says.
    AnyView& extra = cuerpo->first;
    extra.style.size.height = length(alto_cuerpo);
    if (extra.style.size.width.es_auto()) extra.style.size.width = percent(1);
    extra.style.flex_shrink = 0;
    caja.children.push_back(std::move(extra));
  }
  if (m.edge_handles) {
    // The body below the header takes pin drops and starts drags of its own.
    AnyView zona;
    zona.style = absoluto(0, m.header_height, percent(1), automatica());
    zona.style.inset.bottom = length(0);
    zona.raro().draggable = sin_mensaje();
    zona.raro().drag_payload = carga_pin(id, 0);
    if (descripcion.on_connect)
      zona.raro().on_drop = compartir<std::optional<AnyMsg>(uint64_t)>(
          [conectar = descripcion.on_connect, id](uint64_t carga) -> std::optional<AnyMsg> {
            if (carga_ajena(carga) || nodo_de_carga(carga) == id) return std::nullopt;
            return (*conectar)(nodo_de_carga(carga), pin_de_carga(carga), id, 0);
          });
    zona.raro().drop_hover_fill = descripcion.palette.drop_hover;
    caja.children.push_back(std::move(zona));
  }

  if (m.shadow_blur > 0)
    caja.raro().shadow = Shadow{Color{0, 0, 0, 90.0f / 255.0f}, m.shadow_blur, 0, 0.22 * m.shadow_blur, 0};
  if (seleccionado) {
    // The border lies over the whole box, header included: as the box's
    // own border the full-width header would paint over its top and sides.
    // It takes no input, so clicks and drags still reach what lies below.
    AnyView borde;
    borde.style = absoluto(0, 0, percent(1), percent(1));
    borde.corner_radius = m.corner_radius;
    borde.raro().border = Border{descripcion.palette.wire, 2};
    caja.children.push_back(std::move(borde));
  }
  // The pointer's press goes to the drag when there is one, which sends
  // the click message itself when the press stays a click.
  if (descripcion.on_pan) caja.raro().draggable = pan_o_clic(descripcion.on_pan, caja.on_click);
  return caja;
}

AnyView nodegraph_view_any(const NodegraphSpec<AnyMsg>& descripcion, const NodegraphExtras<AnyMsg>& extras) {
  const float zoom = descripcion.zoom;
  const float z = escala_de(zoom);
  const NodegraphMetrics m = metricas_escaladas(descripcion.metrics, z);
  const NodegraphPalette& paleta = descripcion.palette;

  // Screen copies of the nodes, with the unclamped zoom.
  std::vector<NodeSpec> nodos(descripcion.nodes.begin(), descripcion.nodes.end());
  for (NodeSpec& n : nodos) {
    n.x = n.x * zoom + descripcion.pan.x;
    n.y = n.y * zoom + descripcion.pan.y;
  }
  // Extra body views only with a body callback: a view per node is large,
  // and a list of empty ones would cost a large graph its memory traffic.
  std::vector<std::optional<std::pair<AnyView, float>>> cuerpos(descripcion.node_body ? nodos.size() : 0);
  std::vector<float> alturas(nodos.size());
  for (size_t i = 0; i < nodos.size(); ++i) {
    alturas[i] = m.node_height(nodos[i].entradas.size(), nodos[i].salidas.size());
    if (!descripcion.node_body) continue;
    if (auto c = descripcion.node_body(nodos[i].id, zoom)) {
      float h = c->second * z;
      alturas[i] += h;
      cuerpos[i] = std::pair<AnyView, float>{std::move(c->first).into_any(), h};
    }
  }

  std::vector<WirePainted> cables =
      precompute_wires(nodos, descripcion.wires, m, paleta.wire, descripcion.wire_colour, descripcion.wire_dash);
  std::vector<size_t> indices;
  // The edge records, read again below by the handles and the drag preview.
  const std::vector<WirePainted> aristas =
      precompute_edges(nodos, descripcion.edges, m, paleta.wire, descripcion.edge_colour, descripcion.edge_dash,
                       alturas, extras.edge_anchor, &indices);
  const bool asas = m.edge_handles && (extras.on_edge_drag || extras.on_edge_drop);
  cables.insert(cables.end(), aristas.begin(), aristas.end());
  // Off the canvas nothing is painted, and a node is only its accessible
  // box: no pin, shadow or border reaches further out of a box than the
  // margin.
  // The compositor's culling switch turns this off too, so that tests can
  // compare against the whole description.
  const Ventana ventana(tessuri_compositor::render::rango::culling() ? descripcion.visible : std::nullopt,
                        VISIBLE_MARGIN + m.pin_radius + 3 * std::max(m.shadow_blur, 0.0f));
  std::erase_if(cables, [&](const WirePainted& c) { return !ventana.curva(c, m.wire_width); });

  AnyView lienzo;
  lienzo.style.size = {percent(1), percent(1)};
  lienzo.fill = paleta.canvas_bg;
  // A node panned out of the canvas must not cover the panes around it.
  lienzo.clip_children = true;
  lienzo.children.reserve(nodos.size() + 2);
  lienzo.children.push_back(wires_layer(std::move(cables), m.wire_width, descripcion.flow_phase));
  for (size_t i = 0; i < nodos.size(); ++i) {
    if (ventana.caja(nodos[i].x, nodos[i].y, m.node_width, alturas[i])) {
      std::optional<std::pair<AnyView, float>> cuerpo;
      if (!cuerpos.empty()) cuerpo = std::move(cuerpos[i]);
      lienzo.children.push_back(node_view(descripcion, nodos[i], m, z, alturas[i], std::move(cuerpo)));
    } else {
      // Made where it stays: most boxes of a large graph are these.
      poner_caja_accesible(lienzo.children.emplace_back(), descripcion, nodos[i], m, alturas[i]);
    }
  }

  // The record of edge k, if it produced one.
  auto registro = [&](size_t k) -> const WirePainted* {
    for (size_t j = 0; j < indices.size(); ++j)
      if (indices[j] == k) return &aristas[j];
    return nullptr;
  };
  auto a_pantalla = [&](Vec2 g) { return Vec2{g.x * zoom + descripcion.pan.x, g.y * zoom + descripcion.pan.y}; };

  if (asas) {
    auto rects = std::make_shared<std::vector<RectNodo>>();
    rects->reserve(nodos.size());
    for (size_t i = 0; i < nodos.size(); ++i)
      rects->push_back({nodos[i].id, nodos[i].x, nodos[i].y, m.node_width, alturas[i]});
    for (size_t j = 0; j < indices.size(); ++j) {
      const size_t k = indices[j];
      const Edge arista = descripcion.edges[k];
      for (ExtremoArista fin : {ExtremoArista::Desde, ExtremoArista::Hasta}) {
        Vec2 p = fin == ExtremoArista::Desde ? aristas[j].start : aristas[j].end;
        if (extras.active_drag && extras.active_drag->edge == k && extras.active_drag->end == fin)
          p = a_pantalla(extras.active_drag->pointer);
        if (!ventana.caja(p.x - LADO_ASA / 2, p.y - LADO_ASA / 2, LADO_ASA, LADO_ASA)) continue;
        AnyView asa;
        asa.style = absoluto(p.x - LADO_ASA / 2, p.y - LADO_ASA / 2, length(LADO_ASA), length(LADO_ASA));
        asa.corner_radius = LADO_ASA / 2;
        asa.fill = paleta.pin_out;
        tessuri_compositor::poner_aria_label(asa, "↔");
        // The running position, in graph units, lives as long as the handler.
        auto pos = std::make_shared<std::array<float, 2>>(
            std::array<float, 2>{(p.x - descripcion.pan.x) / z, (p.y - descripcion.pan.y) / z});
        const uint32_t otro = fin == ExtremoArista::Desde ? arista.hasta : arista.desde;
        asa.raro().draggable = arrastre(
            [pos, rects, otro, k, fin, z, zoom, pan = descripcion.pan, soltar = extras.on_edge_drop,
             mover = extras.on_edge_drag](DragPhase fase, float dx, float dy) -> std::optional<AnyMsg> {
              (*pos)[0] += dx / z;
              (*pos)[1] += dy / z;
              if (fase == DragPhase::End && soltar) {
                float sx = (*pos)[0] * zoom + pan.x, sy = (*pos)[1] * zoom + pan.y;
                for (size_t i = rects->size(); i-- > 0;) {
                  const RectNodo& r = (*rects)[i];
                  if (r.id == otro) continue;
                  if (r.x <= sx && sx <= r.x + r.w && r.y <= sy && sy <= r.y + r.h)
                    return (*soltar)(k, fin, r.id, ancla_normalizada(r.x, r.y, r.w, r.h, sx, sy));
                }
              }
              if (!mover) return std::nullopt;
              return (*mover)(k, fin, fase, (*pos)[0], (*pos)[1]);
            });
        lienzo.children.push_back(std::move(asa));
      }
    }
  }

  if (extras.active_drag) {
    if (const WirePainted* r = registro(extras.active_drag->edge)) {
      Vec2 fijo = extras.active_drag->end == ExtremoArista::Desde ? r->end : r->start;
      Vec2 puntero = a_pantalla(extras.active_drag->pointer);
      WirePainted vista_previa;
      vista_previa.colour = paleta.drop_hover;
      vista_previa.start = fijo;
      vista_previa.end = puntero;
      bool derecha = puntero.x >= fijo.x;
      vista_previa.start_sign = derecha ? 1.0f : -1.0f;
      vista_previa.end_sign = -vista_previa.start_sign;
      vista_previa.dashed = true;
      lienzo.children.push_back(wires_layer({vista_previa}, m.wire_width, descripcion.flow_phase));
    }
  }

  if (descripcion.on_pan) {
    lienzo.raro().draggable = pan_o_clic(descripcion.on_pan, descripcion.on_background_click);
  } else if (descripcion.on_background_click) {
    lienzo.on_click = *descripcion.on_background_click;
  }
  if (descripcion.on_zoom)
    lienzo.raro().on_scroll = compartir<std::optional<AnyMsg>(float, float)>(
        [zoomear = descripcion.on_zoom](float, float dy) { return (*zoomear)(dy); });
  return lienzo;
}

}  // namespace tessuri_widget_nodegraph
