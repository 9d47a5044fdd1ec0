#pragma once
// Inside the font collection: faces (system files, loaded on first use, or
// registered blobs), families, generic lists, fallback lists and the
// CSS-style nearest-face choice.
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessuri_raster/blob.hpp"
#include "tessuri_text/fuentes.hpp"
#include "tessuri_text/layout.hpp"

namespace tessuri_text::fuentes {

// Font-unit metrics; descent positive below the baseline.
struct Metricas {
  float upem = 1000;
  float ascent = 0;
  float descent = 0;
  Decoracion underline;
  Decoracion strikethrough;
};

struct Cara {
  Cara() = default;
  Cara(const Cara&) = delete;
  Cara& operator=(const Cara&) = delete;
  ~Cara();

  // Where it comes from: a registered blob, or a system file read on first use.
  std::optional<tessuri_raster::Blob> blob;
  std::string ruta;
  uint32_t indice = 0;
  float peso = 400;
  bool italica = false;
  float anchura = 1.0f;
  bool color = false;
  FcCharSet* charset = nullptr;  // system faces
  hb_set_t* cobertura = nullptr;  // blob faces

  // Loaded state.
  int8_t estado = 0;  // 0 not yet, 1 ready, -1 unreadable
  tessuri_raster::Blob datos;
  hb_font_t* font = nullptr;
  Metricas m;

  bool cubre(char32_t c) const {
    if (charset) return FcCharSetHasChar(charset, FcChar32(c));
    return cobertura && hb_set_has(cobertura, hb_codepoint_t(c));
  }
  // Ready to shape with; false when the file cannot be read.
  bool cargar();
};

struct Familia {
  std::string nombre;
  std::vector<Cara*> caras;  // registered blobs first, so they win ties
};

struct Coleccion {
  bool sistema = true;
  std::vector<std::unique_ptr<Cara>> caras;
  std::vector<Familia> familias;
  std::unordered_map<std::string, FamilyId> por_nombre;  // ASCII lower case
  std::array<std::vector<FamilyId>, N_GENERICAS> genericas;
  std::map<std::string, std::vector<FamilyId>, std::less<>> respaldos;
  std::unordered_map<char32_t, int64_t> respaldo_sistema;  // -1: none

  FamilyId familia(const std::string& nombre);  // made on first use
  std::optional<FamilyId> buscar(std::string_view nombre) const;
  // The nearest face by stretch, then slant, then weight (the CSS order);
  // nullptr for a family without faces.
  Cara* elegir(FamilyId f, float peso, bool italica, float anchura) const;
  // The first family that the system's configuration prefers for the
  // character, when system fonts are on.
  std::optional<FamilyId> respaldo_de_sistema(char32_t c);

  void cargar_sistema();
};

// Metrics and style of a HarfBuzz font at its upem scale.
Metricas metricas_de(hb_font_t* font);

}  // namespace tessuri_text::fuentes
