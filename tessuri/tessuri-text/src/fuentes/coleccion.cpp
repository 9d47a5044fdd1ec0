/*
 * Keeps the font families and their faces, picks the face nearest to a requested style, and finds
 * a system family for a single character. `cargar_sistema` registers faces from Fontconfig's
 * descriptions alone; `cargar` reads the font data when first called. `caras` owns the faces
 * listed here and families hold bare pointers to them, while a `FamilyId` is an index into
 * `familias`, so entries must keep their position. The character fallback answers only with
 * families already registered, so these must be in place before it is asked.
 */
#include "fuentes/coleccion.hpp"

#include <hb-ot.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

namespace tessuri_text::fuentes {

namespace {

// Folds ASCII letters only. The bytes of other UTF-8 characters pass unchanged, so accented
// capitals stay distinct from their small forms.
std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// Lower is better. Up to normal width (1.0) narrower faces are preferred, above it wider ones; the
// other side pays 100 extra. For 1.0 asked, 0.75 scores 0.25 and 1.25 scores 100.25.
float rango_anchura(float w, float pedida) {
  if (w == pedida) return 0;
  bool estrechas_primero = pedida <= 1.0f;
  bool mas_estrecha = w < pedida;
  float d = mas_estrecha ? pedida - w : w - pedida;
  return (mas_estrecha == estrechas_primero) ? d : 100 + d;
}

// Lower is better, in bands of 1000 that keep the preferred direction ahead of any distance. For
// 400 asked, 500 scores 100, 300 scores 1100 and 700 scores 2200; for 700 asked, 900 scores 200
// and 600 scores 1100.
float rango_peso(float w, float p) {
  if (p >= 400 && p <= 500) {
    if (w >= p && w <= 500) return w - p;
    if (w < p) return 1000 + (p - w);
    return 2000 + (w - 500);
  }
  if (p < 400) return w <= p ? p - w : 1000 + (w - p);
  return w >= p ? w - p : 1000 + (p - w);
}

}  // namespace

// The font goes first because its blob borrows the bytes of `datos`, a member that is released
// only after this body.
Cara::~Cara() {
  if (font) hb_font_destroy(font);
  if (cobertura) hb_set_destroy(cobertura);
  if (charset) FcCharSetDestroy(charset);
}

bool Cara::cargar() {
  if (estado != 0) return estado > 0;
  // Marked as failed up front, so each early return below leaves -1 and later calls give false
  // without trying again. 0 means not tried, 1 loaded.
  estado = -1;
  if (blob) {
    datos = *blob;
  } else {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    datos = tessuri_raster::Blob(std::move(bytes));
  }
  // The HarfBuzz blob borrows the bytes: `datos` keeps them alive.
  hb_blob_t* hb = hb_blob_create(reinterpret_cast<const char*>(datos.data().data()),
                                 unsigned(datos.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(hb, indice);
  // The face holds its own reference to the blob, as the font does to the face, so both local
  // references can be dropped.
  hb_blob_destroy(hb);
  // HarfBuzz gives an empty face rather than null for unusable data, so the glyph count is the
  // test. On failure `font` stays set and the destructor frees it.
  bool vacia = hb_face_get_glyph_count(face) == 0;
  font = hb_font_create(face);
  hb_face_destroy(face);
  if (vacia) return false;
  m = metricas_de(font);
  estado = 1;
  return true;
}

// `cargar` leaves the font at its default scale, units per em, so the metrics it stores are in
// font units, to be divided by `upem`.
Metricas metricas_de(hb_font_t* font) {
  Metricas m;
  m.upem = float(hb_face_get_upem(hb_font_get_face(font)));
  auto pos = [&](hb_ot_metrics_tag_t t) {
    hb_position_t p = 0;
    hb_ot_metrics_get_position_with_fallback(font, t, &p);
    return float(p);
  };
  m.ascent = pos(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
  // Fonts give the descender as a negative height; the sign is turned so that `descent` is a depth
  // below the baseline.
  m.descent = -pos(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  m.underline = {pos(HB_OT_METRICS_TAG_UNDERLINE_OFFSET), pos(HB_OT_METRICS_TAG_UNDERLINE_SIZE)};
  m.strikethrough = {pos(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET), pos(HB_OT_METRICS_TAG_STRIKEOUT_SIZE)};
  return m;
}

// Finds or adds a family regardless of ASCII case. The first spelling seen is kept as the display
// name, and the new id is the index the entry is about to take.
FamilyId Coleccion::familia(const std::string& nombre) {
  std::string clave = minusculas(nombre);
  auto it = por_nombre.find(clave);
  if (it != por_nombre.end()) return it->second;
  FamilyId id = FamilyId(familias.size());
  familias.push_back({nombre, {}});
  por_nombre.emplace(std::move(clave), id);
  return id;
}

std::optional<FamilyId> Coleccion::buscar(std::string_view nombre) const {
  auto it = por_nombre.find(minusculas(nombre));
  if (it == por_nombre.end()) return std::nullopt;
  return it->second;
}

// Tuples compare in order, so width outranks slant and slant outranks weight: with italic asked, a
// regular italic beats a bold upright of the same width. Ties keep the face added first, and a
// family without faces gives null. `f` must be a valid id, as it is not checked.
Cara* Coleccion::elegir(FamilyId f, float peso, bool italica, float anchura) const {
  Cara* mejor = nullptr;
  std::tuple<float, int, float> mejor_rango{};
  for (Cara* c : familias[f].caras) {
    std::tuple<float, int, float> r{rango_anchura(c->anchura, anchura), c->italica == italica ? 0 : 1,
                                    rango_peso(c->peso, peso)};
    if (!mejor || r < mejor_rango) {
      mejor = c;
      mejor_rango = r;
    }
  }
  return mejor;
}

void Coleccion::cargar_sistema() {
  if (!FcInit()) return;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                     FC_CHARSET, FC_COLOR, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  if (!fs) return;
  for (int i = 0; i < fs->nfont; ++i) {
    FcPattern* p = fs->fonts[i];
    FcChar8* fam = nullptr;
    FcChar8* archivo = nullptr;
    int indice = 0, slant = FC_SLANT_ROMAN;
    double peso = FC_WEIGHT_REGULAR, ancho = FC_WIDTH_NORMAL;
    FcBool color = FcFalse;
    FcCharSet* cs = nullptr;
    // A face needs a family, a file and a coverage set; the other properties keep the defaults
    // above when absent.
    if (FcPatternGetString(p, FC_FAMILY, 0, &fam) != FcResultMatch ||
        FcPatternGetString(p, FC_FILE, 0, &archivo) != FcResultMatch ||
        FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch)
      continue;
    FcPatternGetInteger(p, FC_INDEX, 0, &indice);
    if (indice >> 16) continue;  // named instances of variable fonts: the base face serves
    FcPatternGetDouble(p, FC_WEIGHT, 0, &peso);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    FcPatternGetDouble(p, FC_WIDTH, 0, &ancho);
    FcPatternGetBool(p, FC_COLOR, 0, &color);
    auto c = std::make_unique<Cara>();
    // Path, name and coverage belong to the pattern, which dies with `fs`, so the strings are
    // copied and the set gets a reference of its own.
    c->ruta = reinterpret_cast<const char*>(archivo);
    c->indice = uint32_t(indice);
    // Fontconfig has its own weight scale, on which bold is 200; this maps it to the OpenType 700.
    // Widths go from percent to a ratio, 100 to 1.0.
    c->peso = float(FcWeightToOpenTypeDouble(peso));
    c->italica = slant != FC_SLANT_ROMAN;
    c->anchura = float(ancho / 100.0);
    c->color = color;
    c->charset = FcCharSetCopy(cs);
    familias[familia(reinterpret_cast<const char*>(fam))].caras.push_back(c.get());
    caras.push_back(std::move(c));
  }
  FcFontSetDestroy(fs);

  // The generic families as the system's configuration orders them; emoji
  // keeps only families with colour faces (the configuration appends plain
  // sans-serif families to everything).
  static constexpr const char* genericos[N_GENERICAS] = {"sans-serif", "serif", "monospace", "cursive",
                                                         "fantasy", "system-ui", "emoji", "math"};
  // `g` serves both as index into the names and as a `Generica` value, so the names must follow
  // the order of the enum.
  for (size_t g = 0; g < N_GENERICAS; ++g) {
    FcPattern* q = FcNameParse(reinterpret_cast<const FcChar8*>(genericos[g]));
    FcConfigSubstitute(nullptr, q, FcMatchPattern);
    FcDefaultSubstitute(q);
    FcChar8* nombre = nullptr;
    for (int k = 0; FcPatternGetString(q, FC_FAMILY, k, &nombre) == FcResultMatch; ++k) {
      auto id = buscar(reinterpret_cast<const char*>(nombre));
      if (!id) continue;
      if (g == size_t(Generica::Emoji)) {
        bool con_color = false;
        for (Cara* c : familias[*id].caras) con_color |= c->color;
        if (!con_color) continue;
      }
      auto& lista = genericas[g];
      // A family can appear repeatedly in the substituted pattern; keeping its first place
      // preserves the configured preference.
      if (std::find(lista.begin(), lista.end(), *id) == lista.end()) lista.push_back(*id);
    }
    FcPatternDestroy(q);
  }
}

// Answers are remembered per character, misses included as -1, because sorting the system's fonts
// is costly.
std::optional<FamilyId> Coleccion::respaldo_de_sistema(char32_t c) {
  if (!sistema) return std::nullopt;
  auto it = respaldo_sistema.find(c);
  if (it != respaldo_sistema.end()) {
    if (it->second < 0) return std::nullopt;
    return FamilyId(it->second);
  }
  int64_t hallada = -1;
  FcPattern* q = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, FcChar32(c));
  FcPatternAddCharSet(q, FC_CHARSET, cs);
  FcCharSetDestroy(cs);
  FcConfigSubstitute(nullptr, q, FcMatchPattern);
  FcDefaultSubstitute(q);
  FcResult r;
  // Sorted by closeness and untrimmed, the list also holds fonts without the character, hence the
  // coverage test below.
  FcFontSet* fs = FcFontSort(nullptr, q, FcFalse, nullptr, &r);
  FcPatternDestroy(q);
  if (fs) {
    for (int i = 0; i < fs->nfont && hallada < 0; ++i) {
      FcCharSet* fcs = nullptr;
      FcChar8* fam = nullptr;
      if (FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &fcs) != FcResultMatch ||
          !FcCharSetHasChar(fcs, FcChar32(c)) ||
          FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch)
        continue;
      // A covering font whose family isn't registered leaves `hallada` at -1, and the search moves
      // on to the next.
      if (auto id = buscar(reinterpret_cast<const char*>(fam))) hallada = *id;
    }
    FcFontSetDestroy(fs);
  }
  respaldo_sistema.emplace(c, hallada);
  if (hallada < 0) return std::nullopt;
  return FamilyId(hallada);
}

}  // namespace tessuri_text::fuentes
