#pragma once
// Client of the Dart SDK's analysis server ("dart language-server"), the
// second opinion for Dart files that the grammar cannot read. It speaks LSP
// over the child's standard streams, hands each text over as an in-memory
// document and turns the document symbols into front-end symbols.
//
// One client serves the whole process (`compartido`): started on first need,
// never retried after a failed start, kept until the process ends. Every
// failure is an absent result; no error text reaches the caller.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kerlo_lengua/lengua.hpp>
#include <nlohmann/json.hpp>

#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer::analizador {

// Bounds of the waits on the server: its start (version probe and
// initialisation) and each later request. A server that outlives them is
// killed and taken as gone.
struct Limites {
  std::chrono::milliseconds arranque{std::chrono::seconds(60)};
  std::chrono::milliseconds peticion{std::chrono::seconds(60)};
};

// Largest message body accepted from the server; a longer announced length
// means a broken server.
inline constexpr uint64_t CUERPO_MAXIMO = uint64_t{64} << 20;

class Analizador {
 public:
  // Starts and initialises the server, or nothing when there is no SDK or it
  // cannot be started or initialised.
  static std::optional<Analizador> dart(const Limites& limites = {});

  Analizador(Analizador&& otro) noexcept;
  Analizador& operator=(Analizador&& otro) noexcept;
  ~Analizador();

  // Writes one framed message; true when all of it was written.
  bool mandar(const nlohmann::json& mensaje);
  // Sends a notification; write failures are ignored.
  void notificar(std::string_view metodo, nlohmann::json params);
  // Sends a request and waits for the reply with its id: its "result", or
  // nothing.
  std::optional<nlohmann::json> pedir(std::string_view metodo, nlohmann::json params);
  // Opens the text as a document, asks for its symbols and closes it.
  std::optional<std::vector<kerlo_lengua::Simbolo>> simbolos(std::string_view texto);

  const std::filesystem::path& dir_trabajo() const { return dir_trabajo_; }
  uint64_t ultimo_id() const { return ultimo_id_; }
  uint64_t ultimo_blob() const { return ultimo_blob_; }

 private:
  Analizador(proceso::Hijo hijo, std::filesystem::path dir, Limites limites);
  // Nada: this request gives nothing; Roto: the server stopped answering.
  enum class Lectura : uint8_t { Mensaje, Nada, Roto };
  Lectura leer_mensaje(nlohmann::json& mensaje);
  void romper(std::string_view motivo);  // kills a server that stopped answering
  void apagar();                         // shutdown of a half-started client

  std::unique_ptr<proceso::Hijo> proceso_;
  std::filesystem::path dir_trabajo_;
  Limites limites_;
  uint64_t ultimo_id_ = 0;
  uint64_t ultimo_blob_ = 0;
  bool roto_ = false;
  std::chrono::steady_clock::time_point plazo_{};
};

// Appends the symbols of one document symbol (and, by kind, its children)
// to `salida`, in document order, a container before its members.
void simbolos_de(const nlohmann::json& simbolo, std::optional<std::string> contenedor,
                 std::string_view texto, std::vector<kerlo_lengua::Simbolo>& salida);

// Exclusive access to the shared client.
class Acceso {
 public:
  Acceso(std::unique_lock<std::mutex> cerrojo, Analizador& analizador)
      : cerrojo_(std::move(cerrojo)), analizador_(&analizador) {}
  Analizador& operator*() const { return *analizador_; }
  Analizador* operator->() const { return analizador_; }

 private:
  std::unique_lock<std::mutex> cerrojo_;
  Analizador* analizador_;
};

// The shared client, started on the first call of the process (the SDK probe
// runs at most once); nothing when there is no server.
std::optional<Acceso> compartido();

}  // namespace kerlo_f0::extraer::analizador
