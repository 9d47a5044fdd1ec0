// Checkpoints as checkpoint-class events and back.
#include "quonda_checkpoint/registro.hpp"

namespace quonda_checkpoint {

namespace {

constexpr size_t DIGITOS_HEX = 64;

std::optional<uint8_t> valor_hex(char c) {
  if (c >= '0' && c <= '9') return uint8_t(c - '0');
  if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
  return std::nullopt;
}

// Exactly 64 hex digits, first digit of each pair in the high nibble.
std::optional<Hash32> digest_de_hex(std::string_view s) {
  if (s.size() != DIGITOS_HEX) return std::nullopt;
  Hash32 h{};
  for (size_t i = 0; i < h.size(); ++i) {
    auto alto = valor_hex(s[2 * i]);
    auto bajo = valor_hex(s[2 * i + 1]);
    if (!alto || !bajo) return std::nullopt;
    h[i] = uint8_t(*alto << 4 | *bajo);
  }
  return h;
}

}  // namespace

std::string hex(const Hash32& h) {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string s(DIGITOS_HEX, '0');
  for (size_t i = 0; i < h.size(); ++i) {
    s[2 * i] = DIGITOS[h[i] >> 4];
    s[2 * i + 1] = DIGITOS[h[i] & 0x0F];
  }
  return s;
}

quonda_core::Evento Checkpoint::a_evento() const {
  std::optional<std::string> anterior;
  if (previo) anterior = hex(*previo);
  return quonda_core::Evento::checkpoint(espacio, tipo, resumen, hex(raiz), std::move(anterior),
                                         tiempo);
}

std::optional<Checkpoint> Checkpoint::desde_evento(const quonda_core::Evento& e) {
  if (e.clase != quonda_core::Clase::Checkpoint) return std::nullopt;
  auto* estado = std::get_if<quonda_core::payload::Estado>(&e.payload.valor);
  if (!estado) return std::nullopt;
  auto raiz = digest_de_hex(estado->actual);
  if (!raiz) return std::nullopt;
  std::optional<Hash32> previo;
  if (estado->anterior) {
    previo = digest_de_hex(*estado->anterior);
    if (!previo) return std::nullopt;
  }
  return Checkpoint{e.origen, e.detalle, e.resumen, *raiz, previo, e.tiempo, Autor{autor::Humano{}}};
}

}  // namespace quonda_checkpoint
