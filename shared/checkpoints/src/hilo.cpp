// Reading and writing the register through its signed log.
#include "quonda_checkpoint/registro.hpp"

namespace quonda_checkpoint {

std::expected<std::vector<Registro>, ErrorHilo> leer_hilo(const fork_proof::LogFirmado& log) {
  if (auto v = log.verificar(); !v) return std::unexpected(error_hilo::Verificacion{v.error()});
  std::vector<Registro> registros;
  registros.reserve(log.entradas.size());
  for (const auto& entrada : log.entradas) {
    auto r = Registro::desde_carga(entrada.carga);
    if (!r) return std::unexpected(error_hilo::RegistroIlegible{});
    registros.push_back(std::move(*r));
  }
  return registros;
}

void registrar(fork_proof::Escritor& escritor, const Registro& registro) {
  escritor.anexar(registro.canonizar());
}

std::expected<std::vector<quonda_core::Evento>, ErrorHilo> eventos_del_hilo(
    const fork_proof::LogFirmado& log) {
  auto registros = leer_hilo(log);
  if (!registros) return std::unexpected(registros.error());
  std::vector<quonda_core::Evento> eventos;
  for (const auto& r : *registros)
    if (auto* c = std::get_if<Checkpoint>(&r.valor)) eventos.push_back(c->a_evento());
  return eventos;
}

}  // namespace quonda_checkpoint
