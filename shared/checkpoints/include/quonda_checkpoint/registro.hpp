#pragma once
// The checkpoint register: a signed append-only log from the all-zero root
// whose entry payloads are register records, each either a checkpoint (a
// named root digest linked to the previous root of its series, with a time
// and an author) or a proposal that is stored and passed over. The register
// keeps no state of its own: the log is a value, storing it is the caller's
// business. Checkpoints convert to and from checkpoint-class events.
//
//     registrar(escritor, Registro{checkpoint});
//     auto registros = leer_hilo(escritor.log());   // verifies, then decodes all
//     auto eventos = eventos_del_hilo(log);         // one per checkpoint
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/compacto.hpp"
#include "quonda_core/evento.hpp"
#include "signed_log/fork_proof.hpp"

namespace quonda_checkpoint {

using Hash32 = std::array<uint8_t, 32>;

namespace autor {
struct Humano {
  bool operator==(const Humano&) const = default;
};
// An assistant and its model name.
struct Ia {
  std::string modelo;
  bool operator==(const Ia&) const = default;
};
}  // namespace autor

struct Autor {
  std::variant<autor::Humano, autor::Ia> valor;
  bool operator==(const Autor&) const = default;

  // "humano", or "ia:" followed by the model.
  std::string slug() const;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Autor, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

struct Checkpoint {
  // The series: the application word that owns it and the kind of record.
  std::string espacio;
  std::string tipo;
  std::string resumen;
  Hash32 raiz{};
  // `raiz` of the series' previous checkpoint; none for the first.
  std::optional<Hash32> previo;
  uint64_t tiempo = 0;
  Autor autor;
  bool operator==(const Checkpoint&) const = default;

  // Evento::checkpoint(espacio, tipo, resumen, hex(raiz), hex(previo),
  // tiempo); the author is not carried.
  quonda_core::Evento a_evento() const;
  // A checkpoint-class event with an Estado payload whose digests are 64
  // hex digits each (either case); any other event, or a bad `anterior`
  // beside a good `actual`, gives none. The author is always Humano.
  static std::optional<Checkpoint> desde_evento(const quonda_core::Evento& e);

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Checkpoint, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

struct Veredicto {
  uint32_t numero = 0;
  std::vector<uint64_t> valores;
  bool operator==(const Veredicto&) const = default;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Veredicto, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

// Stored and read back; nothing here interprets its fields.
struct Propuesta {
  Hash32 hash_a{};
  Hash32 hash_b{};
  std::string texto_a;
  std::string texto_b;
  std::optional<Veredicto> veredicto;
  uint64_t valor = 0;
  bool operator==(const Propuesta&) const = default;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Propuesta, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

struct Registro {
  std::variant<Checkpoint, Propuesta> valor;
  bool operator==(const Registro&) const = default;

  // The compact form (encoding a record cannot fail).
  std::vector<uint8_t> canonizar() const;
  // A record from the front of an entry payload; bytes after it are ignored.
  static std::expected<Registro, format::compacto::Error> desde_carga(std::span<const uint8_t> carga);

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<Registro, format::compacto::Error> decodificar(format::compacto::Lector& r);
};

// Why a register cannot be read; neither kind says which entry failed.
namespace error_hilo {
struct Verificacion {
  fork_proof::ErrorVerificacion tipo = fork_proof::ErrorVerificacion::IndiceInesperado;
  bool operator==(const Verificacion&) const = default;
};
// An entry payload that is not a record.
struct RegistroIlegible {
  bool operator==(const RegistroIlegible&) const = default;
};
}  // namespace error_hilo
using ErrorHilo = std::variant<error_hilo::Verificacion, error_hilo::RegistroIlegible>;

// Verifies the log from the all-zero root, then decodes every payload in log
// order; one undecodable payload fails the whole read.
std::expected<std::vector<Registro>, ErrorHilo> leer_hilo(const fork_proof::LogFirmado& log);
// Appends the record's canonical form through the writer, which signs and
// chains it.
void registrar(fork_proof::Escritor& escritor, const Registro& registro);
// One event per checkpoint, in log order; proposals are passed over.
std::expected<std::vector<quonda_core::Evento>, ErrorHilo> eventos_del_hilo(
    const fork_proof::LogFirmado& log);

// 64 lower-case hex digits.
std::string hex(const Hash32& h);

}  // namespace quonda_checkpoint
