/*
 * Turns image pixels into Cairo surfaces and font bytes into Cairo faces, once per key, and owns
 * the results. imagen and fuente search their tables under the lock and convert on a miss. Each
 * image carries the number of the replay that last used it, which terminar_reproduccion compares
 * with the limits, while bytes_ follows every surface added or released. Fonts stay until
 * destruction.
 */
#include "cairo/recursos.hpp"

#include <cairo-ft.h>

#include <algorithm>
#include <iterator>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

namespace tessuri_raster::cairo {
namespace {

// One FreeType library for the process, never released: Cairo may keep a
// face alive in its own caches after we drop ours, and the face's release
// needs the library.
FT_Library biblioteca() {
  // Initialised once even when several threads arrive together; a failure stays null and is not
  // retried.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// The face and the bytes it reads, released together with the Cairo face.
struct Cara {
  FT_Face face;
  Blob datos;
};
// Cairo identifies user data by this key's address, not its contents.
const cairo_user_data_key_t CLAVE_CARA{};

// The face goes before the bytes, because FreeType reads a memory face from them until it is done.
void soltar_cara(void* p) {
  auto* c = static_cast<Cara*>(p);
  FT_Done_Face(c->face);
  delete c;
}

// Adding 127 rounds to nearest: 201 at alpha 128 is 25728 / 255 = 100.9 and gives 101. Alpha 255
// leaves the value unchanged.
uint8_t premultiplicar(uint8_t c, uint8_t a) { return uint8_t((c * a + 127) / 255); }

}  // namespace

// Fonts that failed to load are stored as null, which cairo_font_face_destroy ignores.
Recursos::~Recursos() {
  for (auto& [id, g] : imagenes_) cairo_surface_destroy(g.superficie);
  for (auto& [k, f] : fuentes_) cairo_font_face_destroy(f);
}

// The table keeps ownership of the returned surface. Failures are not stored, so a bad image is
// checked again at each use.
cairo_surface_t* Recursos::imagen(const Image& im) {
  std::lock_guard cerrado(cerrojo_);
  auto it = imagenes_.find(im.data.id());
  if (it != imagenes_.end()) {
    it->second.uso = reproduccion_;
    return it->second.superficie;
  }
  if (im.width == 0 || im.height == 0 || im.width > 32767 || im.height > 32767) return nullptr;
  size_t n = size_t(im.width) * im.height;
  if (im.data.size() < n * 4) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(im.width), int(im.height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  uint8_t* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  const uint8_t* p = im.data.data().data();
  bool bgra = im.format == ImageFormat::Bgra8;
  bool premult = im.alpha_type == ImageAlphaType::AlphaPremultiplied;
  for (uint32_t y = 0; y < im.height; ++y) {
    auto* fila = reinterpret_cast<uint32_t*>(d + size_t(y) * stride);
    for (uint32_t x = 0; x < im.width; ++x, p += 4) {
      uint8_t r = bgra ? p[2] : p[0], g = p[1], b = bgra ? p[0] : p[2], a = p[3];
      if (!premult) r = premultiplicar(r, a), g = premultiplicar(g, a), b = premultiplicar(b, a);
      // ARGB32 is a native-endian 32-bit word with alpha on top, so shifts give the right layout
      // on any byte order.
      fila[x] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
  }
  cairo_surface_mark_dirty(s);
  size_t bytes = size_t(stride) * im.height;
  imagenes_.emplace(im.data.id(), Guardada{s, bytes, reproduccion_});
  bytes_ += bytes;
  return s;
}

// The way to release a single surface: it keeps bytes_ equal to the sum over the table. The
// iterator is invalid afterwards.
void Recursos::soltar(std::unordered_map<uint64_t, Guardada>::iterator it) {
  cairo_surface_destroy(it->second.superficie);
  bytes_ -= it->second.bytes;
  imagenes_.erase(it);
}

void Recursos::marcar_sucia(uint64_t id) {
  auto it = imagenes_.find(id);
  if (it != imagenes_.end()) soltar(it);
}

void Recursos::soltar_imagenes() {
  for (auto& [id, g] : imagenes_) cairo_surface_destroy(g.superficie);
  imagenes_.clear();
  bytes_ = 0;
}

void Recursos::terminar_reproduccion() {
  for (auto it = imagenes_.begin(); it != imagenes_.end();) {
    // Taken first, since soltar erases the current entry.
    auto sig = std::next(it);
    // With a limit of 120, an image last drawn in replay 5 survives the end of replay 124 and goes
    // at the end of 125.
    if (reproduccion_ - it->second.uso >= limites_.reproducciones) soltar(it);
    it = sig;
  }
  if (bytes_ <= limites_.bytes) return;
  // Over the budget: the least recently drawn go first (ties by identifier,
  // so the choice does not depend on the table's order).
  std::vector<std::pair<uint64_t, uint64_t>> orden;  // (last use, identifier)
  for (const auto& [id, g] : imagenes_) orden.emplace_back(g.uso, id);
  std::sort(orden.begin(), orden.end());
  // Stops as soon as the rest fit; images drawn in this very replay can go too when the budget is
  // that small.
  for (size_t i = 0; i < orden.size() && bytes_ > limites_.bytes; ++i) soltar(imagenes_.find(orden[i].second));
}

// The lock is held while loading, so two bands asking for the same font open it once. Coordinates
// are part of the key because they are set on the FreeType face itself, so each variation needs
// its own.
cairo_font_face_t* Recursos::fuente(const Blob& font, uint32_t index, std::span<const int16_t> coords) {
  std::lock_guard cerrado(cerrojo_);
  auto clave = std::make_tuple(font.id(), index, std::vector<int16_t>(coords.begin(), coords.end()));
  auto it = fuentes_.find(clave);
  if (it != fuentes_.end()) return it->second;
  FT_Library lib = biblioteca();
  FT_Face face = nullptr;
  if (!lib || FT_New_Memory_Face(lib, font.data().data(), FT_Long(font.size()), FT_Long(index), &face) != 0) {
    fuentes_.emplace(std::move(clave), nullptr);  // not tried again every frame
    return nullptr;
  }
  if (!coords.empty()) {
    // For example, 0.5 is 8192 in the key and 32768 for FreeType.
    std::vector<FT_Fixed> fijos;
    for (int16_t c : coords) fijos.push_back(FT_Fixed(c) * 4);  // 2.14 to 16.16
    FT_Set_Var_Blend_Coordinates(face, FT_UInt(fijos.size()), fijos.data());
  }
  cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_COLOR);
  auto* cara = new Cara{face, font};
  // On success Cairo calls soltar_cara when the last reference to ff goes. On failure it never
  // will, so both are released here, the Cairo face first because it uses the other.
  if (cairo_font_face_set_user_data(ff, &CLAVE_CARA, cara, soltar_cara) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(ff);
    soltar_cara(cara);
    fuentes_.emplace(std::move(clave), nullptr);
    return nullptr;
  }
  fuentes_.emplace(std::move(clave), ff);
  return ff;
}

}  // namespace tessuri_raster::cairo
