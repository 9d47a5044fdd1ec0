#pragma once
// The engine's scratch: ICU iterators, the bidi object and the shaping buffer
// are opened once per context; the per-text vectors keep their storage.
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <vector>

#include "fuentes/coleccion.hpp"
#include "tessuri_text/estilo.hpp"

namespace tessuri_text::motor {

struct Punto {  // one code point
  uint32_t byte;
  char32_t c;
};

struct Grafema {
  uint32_t start, end;  // bytes
  uint32_t punto;       // index of its first code point
  uint32_t seg;         // style segment
  uint32_t item;
  uint8_t nivel;        // bidi level
  UScriptCode script;   // Common and Inherited resolved from the neighbours
  bool comun;           // its own script is Common or Inherited
  fuentes::Cara* cara;
  float adv;            // shaped advance, spacing included
  float extra;          // justification added on its line
  bool espacio;         // White_Space: hangs at a line's end
  bool hueco;           // U+0020 or U+00A0: takes word spacing and justification
  bool salto;           // a hard line break
  uint8_t romper;       // before it: 0 no break, 1 a break opportunity
};

struct Item {
  uint32_t start, end;  // bytes
  uint32_t g0, g1;      // graphemes
  uint32_t glifo0, glifo1;
  // Clusters in logical order along the glyphs (rising left to right,
  // falling right to left): a run's glyphs are then one contiguous range.
  bool monotono = true;
};

struct GlifoForma {
  uint32_t id;
  float adv, xo, yo;
  uint32_t cluster;  // byte offset
  uint32_t grafema;
};

struct Escritorio {
  Escritorio();
  ~Escritorio();

  UBreakIterator* lineas = nullptr;
  UBreakIterator* grafemas = nullptr;
  UBiDi* bidi = nullptr;
  hb_buffer_t* buf = nullptr;

  std::vector<Punto> puntos;
  std::vector<Grafema> gs;
  std::vector<Item> items;
  std::vector<GlifoForma> glifos;
  std::vector<uint8_t> niveles;
  std::vector<char16_t> u16;
  std::vector<uint32_t> u16_a_punto;
  // Each segment's family list, generic families expanded, and the face of
  // each family for the segment's style, found when first needed.
  struct Pila {
    std::vector<FamilyId> familias;
    std::vector<fuentes::Cara*> caras;
    std::vector<uint8_t> hechas;
  };
  std::vector<Pila> pilas;
};

}  // namespace tessuri_text::motor
