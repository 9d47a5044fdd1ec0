#pragma once
// The engine's vocabulary: detectors, tones, scopes and unit kinds with their
// exact text forms, and the records that carry one change through the engine.
// The viewer and the batch tooling read these texts as they are.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kerlo_f0 {

enum class Detector : uint8_t { DT1 = 0, DT2a = 1, DT2b = 2, DT2c = 3, DT3 = 4 };
enum class Tono : uint8_t { Info = 0, Aviso = 1 };
enum class Alcance : uint8_t { Tanda = 0, Always = 1 };
enum class TipoUnidad : uint8_t { Fn = 0, Struct = 1, Enum = 2, Trait = 3, Type = 4 };

std::string_view texto(Detector d);
std::string_view texto(Tono t);
std::string_view texto(Alcance a);
std::string_view texto(TipoUnidad t);

// Exact, case-sensitive, untrimmed matches of the text forms.
std::expected<Detector, std::string> parse_detector(std::string_view s);
std::expected<Tono, std::string> parse_tono(std::string_view s);
std::expected<Alcance, std::string> parse_alcance(std::string_view s);

// One file of a change, or one file read from the working tree.
struct BlobAntesDespues {
  std::string ruta;
  std::optional<std::string> antes;
  std::optional<std::string> despues;
  bool operator==(const BlobAntesDespues&) const = default;
};

// The form of one declared code unit.
struct FormaUnidad {
  std::string nombre;
  std::string firma;
  std::string visibilidad;
  std::optional<std::string> nombre_de_consulta;
  std::vector<std::string> miembros;
  bool alambre = false;
  TipoUnidad tipo = TipoUnidad::Fn;
  bool operator==(const FormaUnidad&) const = default;
};

struct FormasPorArchivo {
  // Written as a pair of path and forms everywhere; the positions in impl
  // blocks are the Rust reader's to fill.
  FormasPorArchivo() = default;
  FormasPorArchivo(std::string a, std::vector<FormaUnidad> f, std::vector<uint32_t> i = {})
      : archivo(std::move(a)), formas(std::move(f)), en_impl(std::move(i)) {}

  std::string archivo;
  std::vector<FormaUnidad> formas;
  // Positions in `formas` of the functions of Rust impl blocks (methods and
  // associated functions, which no `use` can name), ascending.
  std::vector<uint32_t> en_impl;
  bool operator==(const FormasPorArchivo&) const = default;
};

struct Hallazgo {
  Detector detector = Detector::DT1;    // the detector that found it
  Tono tono = Tono::Info;               // how loudly it is shown
  std::string unidad;                   // unit key "path::name" (a path alone for file findings)
  std::string sha;                      // the judged commit
  std::string evidencia;                // what shows it (caller code, test name) and its notes, one a line
  std::vector<std::string> implicados;  // the files it points to
  bool alambre = false;                 // the unit is serialised (a wire type)
  std::optional<uint64_t> df;           // files declaring the queried name (absent: not counted)
  bool operator==(const Hallazgo&) const = default;
};

struct TandaEvento {
  std::string sha;
  std::string padre;
  std::string autor;
  std::string mensaje;
  std::vector<std::string> archivos;
  uint64_t ts = 0;
  bool operator==(const TandaEvento&) const = default;
};

struct Veredicto {
  TandaEvento evento_tanda;                  // the judged commit
  std::vector<Hallazgo> hallazgos;           // unsuppressed findings, most important first
  std::map<std::string, uint64_t> agujeros;  // changed path -> new spots the reader could not read
  std::map<std::string, std::string> sin_leer;  // path left unread -> why; judged without its text
  uint64_t ms = 0;                           // time the verdict took, in milliseconds
  bool completo = false;                     // whether the verdict is final (the detector run leaves it false)
  bool operator==(const Veredicto&) const = default;
};

// How a hole is worded wherever it is shown: the path, how many new spots
// its reader could not read, and that DT-2a stays silent there.
std::string texto_de_agujero(std::string_view ruta, uint64_t nuevos);
// Why a file over the reading limit is left unread, changed file or caller
// file alike: the limit it is over.
std::string motivo_de_tamano();
// Why a manifest of the tree declares nothing, or not all it says: it
// could not be read (links out of the repository, over the reading limit,
// nested deeper than the parser is given, or `por_que`); it inherits from
// a workspace whose root is not in the repository; a dependency's path
// names a file, not a folder (`heredada`: the path of its workspace entry).
std::string motivo_de_manifiesto_ilegible(std::string_view por_que);
std::string motivo_de_manifiesto_fuera();
std::string motivo_de_manifiesto_grande();
std::string motivo_de_manifiesto_hondo();
std::string motivo_de_herencia_sin_raiz();
std::string motivo_de_ruta_a_un_archivo(std::string_view dependencia, std::string_view ruta, bool heredada);
// Why a Python or Dart file is left unread when its grammar takes longer to
// read it than a text of its size may (changed file or caller file alike).
std::string motivo_de_presupuesto();
// How a file left unread is worded wherever it is shown: the path and why.
std::string texto_de_sin_leer(std::string_view ruta, std::string_view motivo);

// The suppression set read from the register.
struct Supresiones {
  std::set<std::pair<Detector, std::string>> siempre;
  std::set<std::tuple<std::string, Detector, std::string>> por_tanda;

  void agregar(std::string_view sha, Detector detector, std::string_view unidad, Alcance alcance);
  bool suprime(std::string_view sha, Detector detector, std::string_view unidad) const;
  bool operator==(const Supresiones&) const = default;
};

// The file part of a unit key: everything before its first "::".
std::string_view ruta_de_clave(std::string_view clave);

}  // namespace kerlo_f0
