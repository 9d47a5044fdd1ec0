#pragma once
// The font collection: the system's families (through fontconfig) plus
// font files registered as blobs, editable generic families and per-script
// fallback lists keyed by ISO 15924 codes ("Latn", "Zyyy", ...).
//
//   FontContext fc({.sistema = false});          // hermetic, for tests
//   auto fams = fc.register_fonts(blob);         // the families the file holds
//   fc.generic_family(Generica::SansSerif).insert(begin, fams[0]);
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessuri_raster/blob.hpp"
#include "tessuri_text/estilo.hpp"

namespace tessuri_text {

using FamilyId = uint32_t;

struct OpcionesFuentes {
  // Off: only registered blobs exist (tests that must not depend on the
  // machine's fonts).
  bool sistema = true;
};

namespace fuentes {
struct Coleccion;
}

class FontContext {
 public:
  explicit FontContext(OpcionesFuentes opciones = {});
  ~FontContext();
  FontContext(FontContext&&) noexcept;
  FontContext& operator=(FontContext&&) noexcept;

  // The families of every face in the blob, in face order without repeats;
  // empty when the data holds no readable face.
  std::vector<FamilyId> register_fonts(const tessuri_raster::Blob& blob);

  size_t family_count() const;
  const std::string& family_name(FamilyId id) const;
  // Case-insensitive in ASCII.
  std::optional<FamilyId> family_id(std::string_view nombre) const;

  std::vector<FamilyId>& generic_family(Generica g);
  const std::vector<FamilyId>& generic_family(Generica g) const;
  // The list for one script code; created empty on first use.
  std::vector<FamilyId>& fallback(std::string_view iso15924);

  fuentes::Coleccion& coleccion() { return *c_; }

 private:
  std::unique_ptr<fuentes::Coleccion> c_;
};

}  // namespace tessuri_text
