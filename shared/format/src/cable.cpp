/*
 * Builds and parses the byte layouts of datagrams, records and bridge requests and responses. A
 * long message is cut by trocear_puente() into numbered pieces, and ArmadorPuente::absorber()
 * joins them again, in order, in a buffer the caller owns. Integers in headers, requests and
 * responses are big-endian, while the record length is little-endian. Writers into a caller's
 * buffer check its size before the first byte and return the bytes used, or nullopt with the
 * buffer untouched.
 */
#include "format/cable.hpp"

#include <algorithm>
#include <cstring>

#include <panico/panico.hpp>
#include <texto/utf8.hpp>

#include "format/blake3.hpp"
#include "format/compacto.hpp"

namespace format::cable {
namespace {

// High byte first: 0x0102 is stored as 01 02, and lee16() reverses it.
void be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void be64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}
uint16_t lee16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint64_t lee64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

std::string_view como_texto(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

std::array<uint8_t, 32> hash(std::span<const uint8_t> datos) { return blake3::hash(datos); }

std::optional<std::size_t> escribir_cabecera_cable(std::span<uint8_t> salida, uint8_t tipo,
                                                   uint64_t numero) {
  if (salida.size() < CABECERA_CABLE) return std::nullopt;
  salida[0] = 'A';
  salida[1] = 'S';
  // The kind is one byte in the API but takes two on the wire, so offset 2 is 0 here and the
  // number starts at offset 4.
  be16(&salida[2], tipo);
  be64(&salida[4], numero);
  return CABECERA_CABLE;
}

std::optional<std::size_t> escribir_cabecera_puente(std::span<uint8_t> salida, uint8_t tipo,
                                                    uint64_t id, uint16_t indice,
                                                    uint16_t piezas) {
  if (salida.size() < CABECERA_PUENTE) return std::nullopt;
  salida[0] = 'P';
  salida[1] = 'R';
  be16(&salida[2], tipo);
  be64(&salida[4], id);
  be16(&salida[12], indice);
  be16(&salida[14], piezas);
  return CABECERA_PUENTE;
}

std::optional<std::vector<std::vector<uint8_t>>> trocear_puente(uint8_t tipo, uint64_t id,
                                                                std::span<const uint8_t> mensaje) {
  // Rounds up: CARGA_PUENTE + 1 bytes need two pieces, the second holding one byte.
  std::size_t n = (mensaje.size() + CARGA_PUENTE - 1) / CARGA_PUENTE;
  // An empty message still travels as one datagram with a header and no payload; without this
  // nothing would be sent and the receiver could never complete it.
  if (n == 0) n = 1;
  if (n > PIEZAS_MAXIMAS) return std::nullopt;
  std::vector<std::vector<uint8_t>> datagramas;
  datagramas.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t desde = i * CARGA_PUENTE;
    std::size_t hasta = std::min(desde + CARGA_PUENTE, mensaje.size());
    std::vector<uint8_t> d(CABECERA_PUENTE + (hasta - desde));
    // The result can be ignored because d is always at least CABECERA_PUENTE long.
    escribir_cabecera_puente(d, tipo, id, static_cast<uint16_t>(i), static_cast<uint16_t>(n));
    std::copy(mensaje.begin() + desde, mensaje.begin() + hasta, d.begin() + CABECERA_PUENTE);
    datagramas.push_back(std::move(d));
  }
  return datagramas;
}

// Pieces must arrive in order, and one message is assembled at a time. Payloads are appended to
// salida at llenado, so the caller must pass the same buffer, unchanged, until Completo. With
// three pieces, indices 0, 1 and 2 move siguiente to 1, 2 and 3, and 3 equals piezas. A repeated
// or skipped index abandons the message, and its later pieces are ignored until an index 0
// arrives.
Absorcion ArmadorPuente::absorber(std::span<const uint8_t> d, std::span<uint8_t> salida) {
  // Noise (too short, no magic, unknown kind) leaves a message in progress alone.
  if (d.size() < CABECERA_PUENTE || d[0] != 'P' || d[1] != 'R') return Ignorado{};
  uint16_t tipo_d = lee16(&d[2]);
  if (tipo_d < 1 || tipo_d > 3) return Ignorado{};
  uint16_t piezas_d = lee16(&d[14]);
  // Unlike noise, an impossible piece count on an otherwise recognised header drops the message in
  // progress.
  if (piezas_d == 0 || piezas_d > PIEZAS_MAXIMAS) {
    en_curso = false;
    return Ignorado{};
  }
  uint64_t id_d = lee64(&d[4]);
  uint16_t indice = lee16(&d[12]);
  // Index 0 always starts afresh, even in the middle of another message, whose collected bytes are
  // then overwritten.
  if (indice == 0) {
    en_curso = true;
    tipo = tipo_d;
    id = id_d;
    piezas = piezas_d;
    siguiente = 0;
    llenado = 0;
  } else {
    if (!en_curso) return Ignorado{};
    // A later piece must agree with the first on id, kind and count; a mismatch ends the message
    // instead of mixing two.
    if (id_d != id || tipo_d != tipo || piezas_d != piezas) {
      en_curso = false;
      return Ignorado{};
    }
  }
  if (indice != siguiente) {
    en_curso = false;
    return Ignorado{};
  }
  std::size_t carga = d.size() - CABECERA_PUENTE;
  std::size_t nuevo = llenado + carga;
  // Checked before the copy, so salida is never written past its end; the message is given up, not
  // truncated.
  if (nuevo > salida.size()) {
    en_curso = false;
    return Desbordado{};
  }
  if (carga > 0) std::memcpy(salida.data() + llenado, d.data() + CABECERA_PUENTE, carga);
  llenado = nuevo;
  siguiente = static_cast<uint16_t>(indice + 1);
  if (siguiente == piezas) {
    en_curso = false;
    return Completo{tipo, id, llenado};
  }
  return EnCurso{};
}

// Layout is a 4-byte little-endian content length, the content, then zeros up to a multiple of
// BLOQUE_REGISTRO. The length lets a reader tell content from padding, and empty content still
// fills one block or more.
std::vector<uint8_t> componer_registro(std::span<const uint8_t> contenido) {
  if (contenido.size() > 0xFFFFFFFFull)
    panico::panic("componer_registro: contenido de 2^32 bytes o más");
  std::size_t tamano = (contenido.size() + 4 + BLOQUE_REGISTRO - 1) / BLOQUE_REGISTRO * BLOQUE_REGISTRO;
  std::vector<uint8_t> r(tamano, 0);
  uint32_t n = static_cast<uint32_t>(contenido.size());
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(n >> (8 * i));
  std::copy(contenido.begin(), contenido.end(), r.begin() + 4);
  return r;
}

// Layout: kind (1), length of a (2), a, length of b (2), b, then the body up to the end, with no
// length of its own. With a of 2 bytes, b of 3 and a body of 4, the second length is at offset 5,
// b at 7, the body at 10, and the total is 14.
std::optional<std::size_t> escribir_solicitud_puente(std::span<uint8_t> salida,
                                                     const SolicitudPuente& s) {
  if (s.texto_a.size() > 0xFFFF || s.texto_b.size() > 0xFFFF) return std::nullopt;
  std::size_t a = s.texto_a.size(), b = s.texto_b.size();
  std::size_t tamano = 5 + a + b + s.cuerpo.size();
  if (salida.size() < tamano) return std::nullopt;
  uint8_t* p = salida.data();
  p[0] = s.tipo;
  be16(p + 1, static_cast<uint16_t>(a));
  std::copy_n(s.texto_a.data(), a, p + 3);
  be16(p + 3 + a, static_cast<uint16_t>(b));
  std::copy_n(s.texto_b.data(), b, p + 5 + a);
  // The guard avoids handing memcpy a null pointer when the body is empty.
  if (!s.cuerpo.empty()) std::memcpy(p + 5 + a + b, s.cuerpo.data(), s.cuerpo.size());
  return tamano;
}

std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const uint8_t> d) {
  if (d.size() < 5) return std::nullopt;
  if (d[0] < 1 || d[0] > 5) return std::nullopt;
  std::size_t a = lee16(&d[1]);
  // Counting all 5 fixed bytes here also proves that the second length, read below at 3 + a, is
  // inside d.
  if (d.size() < 5 + a) return std::nullopt;
  auto texto_a = d.subspan(3, a);
  if (!::texto::utf8_valido(texto_a)) return std::nullopt;
  std::size_t b = lee16(&d[3 + a]);
  if (d.size() < 5 + a + b) return std::nullopt;
  auto texto_b = d.subspan(5 + a, b);
  if (!::texto::utf8_valido(texto_b)) return std::nullopt;
  SolicitudPuente s;
  s.tipo = d[0];
  s.texto_a = como_texto(texto_a);
  s.texto_b = como_texto(texto_b);
  // The body is a view into d, so d must outlive the result. Whatever follows texto_b belongs to
  // it, possibly nothing.
  s.cuerpo = d.subspan(5 + a + b);
  return s;
}

std::optional<std::size_t> escribir_respuesta_puente(std::span<uint8_t> salida,
                                                     const RespuestaPuente& r) {
  if (r.texto.size() > 0xFFFF) return std::nullopt;
  std::size_t t = r.texto.size();
  std::size_t tamano = 4 + t + r.cuerpo.size();
  if (salida.size() < tamano) return std::nullopt;
  uint8_t* p = salida.data();
  be16(p, r.estado);
  be16(p + 2, static_cast<uint16_t>(t));
  std::copy_n(r.texto.data(), t, p + 4);
  if (!r.cuerpo.empty()) std::memcpy(p + 4 + t, r.cuerpo.data(), r.cuerpo.size());
  return tamano;
}

// Mirrors escribir_respuesta_puente(): status (2), text length (2), text, then the rest as body,
// again a view into d. The smallest valid response is 4 bytes.
std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const uint8_t> d) {
  if (d.size() < 4) return std::nullopt;
  std::size_t t = lee16(&d[2]);
  if (d.size() < 4 + t) return std::nullopt;
  auto texto = d.subspan(4, t);
  if (!::texto::utf8_valido(texto)) return std::nullopt;
  RespuestaPuente r;
  r.estado = lee16(&d[0]);
  r.texto = como_texto(texto);
  r.cuerpo = d.subspan(4 + t);
  return r;
}

}  // namespace format::cable
