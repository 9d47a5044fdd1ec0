/*
 * Registers font blobs as faces grouped by family and exposes the name, generic and fallback lists
 * that choosing a face relies on. Registration reads each face's names, style and coverage through
 * temporary HarfBuzz objects and leaves the shaping font to `Cara::cargar`. The collection owns
 * the faces; families hold plain pointers to them. With system fonts on, the constructor loads
 * them first, so later registrations must be placed ahead of them.
 */
#include <hb-ot.h>

#include <algorithm>

#include "fuentes/coleccion.hpp"

namespace tessuri_text {

using fuentes::Cara;
using fuentes::Coleccion;

FontContext::FontContext(OpcionesFuentes opciones) : c_(std::make_unique<Coleccion>()) {
  c_->sistema = opciones.sistema;
  if (opciones.sistema) c_->cargar_sistema();
}
FontContext::~FontContext() = default;
FontContext::FontContext(FontContext&&) noexcept = default;
FontContext& FontContext::operator=(FontContext&&) noexcept = default;

namespace {

// Asks twice: first for the length, then for the text. A five-byte name gets a six-byte buffer for
// the terminator, and `cap` comes back as 5 to trim it. Empty when the face lacks the name.
std::string nombre_de(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned n = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (n == 0) return {};
  std::string s(n + 1, '\0');
  unsigned cap = n + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &cap, s.data());
  s.resize(cap);
  return s;
}

}  // namespace

std::vector<FamilyId> FontContext::register_fonts(const tessuri_raster::Blob& blob) {
  std::vector<FamilyId> ids;
  // HarfBuzz borrows these bytes without copying, so `blob` must outlive `hb` and its faces, all
  // released before returning.
  hb_blob_t* hb = hb_blob_create(reinterpret_cast<const char*>(blob.data().data()), unsigned(blob.size()),
                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  unsigned n = hb_face_count(hb);
  for (unsigned i = 0; i < n; ++i) {
    hb_face_t* face = hb_face_create(hb, i);
    std::string nombre = nombre_de(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    // The typographic name keeps weights such as Light in one family; the older name may split
    // them.
    if (nombre.empty()) nombre = nombre_de(face, HB_OT_NAME_ID_FONT_FAMILY);
    if (nombre.empty() || hb_face_get_glyph_count(face) == 0) {
      hb_face_destroy(face);
      continue;
    }
    hb_font_t* font = hb_font_create(face);
    auto c = std::make_unique<Cara>();
    c->blob = blob;
    c->indice = i;
    c->peso = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT);
    c->italica = hb_style_get_value(font, HB_STYLE_TAG_ITALIC) != 0;
    // HarfBuzz gives width as a percentage: 75 becomes 0.75.
    c->anchura = hb_style_get_value(font, HB_STYLE_TAG_WIDTH) / 100.0f;
    c->cobertura = hb_set_create();
    hb_face_collect_unicodes(face, c->cobertura);
    c->color = hb_ot_color_has_png(face) || hb_ot_color_has_layers(face);
    hb_font_destroy(font);
    hb_face_destroy(face);
    FamilyId id = c_->familia(nombre);
    // Taken after `familia`, which may add a family and move the vector's storage.
    auto& caras = c_->familias[id].caras;
    // Registered faces go before the system's, after earlier registered ones.
    auto pos = std::find_if(caras.begin(), caras.end(), [](Cara* k) { return !k->blob; });
    caras.insert(pos, c.get());
    c_->caras.push_back(std::move(c));
    // Two faces of one family yield one id, in order of first appearance.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  hb_blob_destroy(hb);
  return ids;
}

size_t FontContext::family_count() const { return c_->familias.size(); }
const std::string& FontContext::family_name(FamilyId id) const { return c_->familias.at(id).nombre; }
std::optional<FamilyId> FontContext::family_id(std::string_view nombre) const { return c_->buscar(nombre); }
std::vector<FamilyId>& FontContext::generic_family(Generica g) { return c_->genericas[size_t(g)]; }
const std::vector<FamilyId>& FontContext::generic_family(Generica g) const { return c_->genericas[size_t(g)]; }
// The returned list is edited in place; an unknown script gets an empty one.
std::vector<FamilyId>& FontContext::fallback(std::string_view iso15924) {
  auto it = c_->respaldos.find(iso15924);
  if (it == c_->respaldos.end()) it = c_->respaldos.emplace(std::string(iso15924), std::vector<FamilyId>{}).first;
  return it->second;
}

}  // namespace tessuri_text
