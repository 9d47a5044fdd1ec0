#pragma once
// The history store: the change records of a repository's batches in one
// append-only file, the batch log "tandas.log", and the same entries in
// memory for lookups.
//
//     auto h = kerlo_store::Historial::abrir(kerlo_store::ruta_por_defecto(raiz));
//     if (!h->contiene(sha)) h->agregar(sha, std::move(tanda));
//
// The file is a sequence of frames with no header: a u32 little-endian length
// N, then the entry in its compact binary form (N bytes, N at most
// TOPE_ENTRADA). Each append opens the file, writes one frame, flushes it to
// the device and closes the file: an entry counts as added only once it is
// durable. Every error text begins "kerlo-store: " and is returned, never
// printed. One caller at a time per history. Two processes may append to one
// file: each append holds an exclusive lock of the file (flock) from the
// check of its end to the flush, and a history refuses to append after
// frames it has not read (reopen it to go on).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <format/compacto.hpp>
#include <kerlo_core/tanda.hpp>

namespace kerlo_store {

// Largest encoded entry a frame may carry.
inline constexpr uint64_t TOPE_ENTRADA = 67108864;

struct Entrada {
  std::string id;        // the batch; the sync stores the commit's 40-digit sha
  uint64_t ordinal = 0;  // entries the history held when this one was appended
  kerlo_core::Tanda tanda;

  bool operator==(const Entrada&) const = default;

  // id (varint length + UTF-8), ordinal (varint), tanda (its compact form).
  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Entrada, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

class Historial {
 public:
  // An empty history for the log at `ruta`; it expects no file there, or an
  // empty one (see `agregar`).
  explicit Historial(std::filesystem::path ruta);

  // Reads the log's frames in order; a missing file is an empty history.
  // Reading stops at a torn tail (a crash can leave the length bytes alone,
  // a length and part of its entry, or zeros to the end of the file), and
  // the history remembers where the last whole frame ends, for `agregar` to
  // cut the rest. A whole frame that holds no valid entry (it does not
  // decode from exactly its bytes, has an empty id or a record that does not
  // validate, or is zeros) is an error naming its offset; nothing is cut.
  // Errors: "kerlo-store: no pude leer {ruta}: {error}", where the error of a
  // bad frame is "marco de ceros en el byte {n}" or
  // "marco inválido en el byte {n}: {qué}". A link at the path is refused.
  static std::expected<Historial, std::string> abrir(const std::filesystem::path& ruta);

  const std::filesystem::path& ruta() const { return ruta_; }
  const std::vector<Entrada>& entradas() const { return entradas_; }

  // Appends one entry (ordinal = entries held now) to the file, durably,
  // then to `entradas`. On every failure `entradas` is unchanged.
  // Before writing, the file's length is compared with where this history
  // left it: a torn frame or a zero-filled extension beyond that point is
  // cut off; anything else is refused untouched. A failed write or flush
  // cuts the file back to where the frame began.
  // Errors, in order of the steps (encoding an entry cannot fail):
  //   "kerlo-store: la tanda {id} pesa {n} bytes (tope 67108864)"
  //   "kerlo-store: no pude crear {dir}: {error}"     (the log's directory)
  //   "kerlo-store: no pude abrir {ruta}: {error}"
  //   "kerlo-store: {ruta} no termina donde lo dejó esta historia: {hallado}"
  //   "kerlo-store: no pude leer {ruta}: {error}"     (judging what lies past it)
  //   "kerlo-store: no pude truncar {ruta}: {error}"  (repairing a torn end)
  //   "kerlo-store: no pude escribir {id}: {error}"
  std::expected<void, std::string> agregar(std::string id, kerlo_core::Tanda tanda);

  // Whether some entry has exactly this id.
  bool contiene(std::string_view id) const;

  // Symbol key ("archivo::simbolo") -> the entries that touched it, in log
  // order; an entry touching a key twice is listed twice. The pointers live
  // until the next `agregar`.
  std::map<std::string, std::vector<const Entrada*>> por_simbolo() const;

  // Size of the log file, 0 when it cannot be read.
  uint64_t bytes_en_disco() const;

 private:
  std::filesystem::path ruta_;
  std::vector<Entrada> entradas_;
  // Open-addressed index of `entradas_` by id (position + 1, 0 for a free
  // slot; capacity a power of two, at most half full): keeps `contiene` off a
  // linear scan without a second copy of every id.
  std::vector<uint64_t> ranuras_;
  void indexar(uint64_t posicion);
  uint64_t fin_ = 0;                     // where this history's last frame ends
};

// Cuts an existing file to `largo` bytes; it is never created.
// Error: "kerlo-store: no pude truncar {ruta}: {error}".
std::expected<void, std::string> truncar(const std::filesystem::path& ruta, uint64_t largo);

// The batch log of a repository: `rutas::historial`.
std::filesystem::path ruta_por_defecto(const std::filesystem::path& raiz);

}  // namespace kerlo_store
