#pragma once
// A non-recursive file-system change watcher over directories (inotify),
// reporting on a thread of its own until it is dropped. A watched directory
// that is removed (or moved away) is watched again as soon as a directory of
// that path exists once more: meanwhile its nearest existing ancestor is
// watched for the path's next component to appear.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mavu_config::vigia {

enum class Clase : uint8_t { Acceso, Crear, Modificar, Eliminar, Otro };

struct Evento {
  Clase clase = Clase::Otro;
  std::vector<std::filesystem::path> rutas;
};

// Called on the watcher's thread with each event or error report.
using Manejador = std::function<void(std::expected<Evento, std::string>)>;

class VigiaDeDirectorio {
 public:
  static std::expected<std::unique_ptr<VigiaDeDirectorio>, std::string> crear(Manejador manejador);
  ~VigiaDeDirectorio();
  VigiaDeDirectorio(const VigiaDeDirectorio&) = delete;
  VigiaDeDirectorio& operator=(const VigiaDeDirectorio&) = delete;

  // The directory must exist now. When it comes back after a removal, each
  // entry found in it is reported as created, since what was written there
  // before the watch was set again raised no event.
  std::expected<void, std::string> vigilar(const std::filesystem::path& directorio);

 private:
  // A watch descriptor: a watched directory itself, or an ancestor standing
  // in for watched directories that are missing.
  struct Marca {
    std::filesystem::path dir;
    bool propio = false;
  };

  VigiaDeDirectorio(int inotify, int parada, Manejador manejador);
  void bucle();
  // Sets again, under m_, the watches of the directories that lost theirs;
  // events for what the returning directories already hold go to `salida`.
  void rearmar(std::vector<std::expected<Evento, std::string>>& salida);

  int inotify_;
  int parada_;
  Manejador manejador_;
  std::mutex m_;
  std::map<int, Marca> marcas_;
  std::vector<std::filesystem::path> perdidos_;  // watched directories now missing
  std::thread hilo_;
};

}  // namespace mavu_config::vigia
