#include "kerlo_store/historial.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "archivo.hpp"
#include "cola.hpp"
#include "marco.hpp"
#include "kerlo_store/rutas.hpp"

namespace kerlo_store {

using archivo::Descriptor;
using archivo::texto_errno;

Historial::Historial(std::filesystem::path ruta) : ruta_(std::move(ruta)) {}

std::expected<Historial, std::string> Historial::abrir(const std::filesystem::path& ruta) {
  Historial h(ruta);
  auto fallo = [&](const std::string& e) {
    return std::unexpected(fmt::format("kerlo-store: no pude leer {}: {}", ruta.string(), e));
  };
  // Non-blocking so that a FIFO at the path cannot hang the open; a link
  // planted at the log's path is not followed.
  Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno == ENOENT) return h;
    return fallo(texto_errno(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fallo(texto_errno(errno));
  if (S_ISDIR(st.st_mode)) return fallo(texto_errno(EISDIR));
  if (!S_ISREG(st.st_mode)) return fallo("no es un archivo regular");

  std::vector<uint8_t> datos(static_cast<size_t>(st.st_size));
  auto leidos = archivo::leer_en(fd.get(), 0, datos);
  if (!leidos) return fallo(leidos.error());
  datos.resize(*leidos);

  // Counting the frames first lets the entries be placed once, never moved.
  size_t marcos = 0;
  for (size_t p = 0; datos.size() - p >= 4;) {
    const uint64_t n = archivo::u32_le(datos.data() + p);
    if (n > TOPE_ENTRADA || n > datos.size() - p - 4) break;
    ++marcos;
    p += 4 + static_cast<size_t>(n);
  }
  h.entradas_.reserve(marcos);
  h.ranuras_.assign(std::bit_ceil(std::max<size_t>(64, 2 * marcos + 2)), 0);

  // A torn tail (what a crash leaves of the last append) ends the reading
  // and is cut by the next append; a frame that is whole but holds no valid
  // entry is damage to the log itself, reported where it lies and left alone.
  size_t pos = 0;
  while (pos < datos.size()) {
    const auto marco = marco::leer(std::span(datos).subspan(pos), pos);
    if (marco.tipo == marco::Tipo::ColaRota) break;
    if (marco.tipo == marco::Tipo::Invalido) return fallo(marco.error);
    h.entradas_.push_back(std::move(marco.entrada));
    h.indexar(h.entradas_.size() - 1);
    pos += marco.largo;
  }
  h.fin_ = pos;
  return h;
}

std::expected<void, std::string> Historial::agregar(std::string id, kerlo_core::Tanda tanda) {
  Entrada entrada{std::move(id), entradas_.size(), std::move(tanda)};

  // The frame in one buffer: four length bytes, then the entry.
  format::compacto::Escritor w;
  for (int i = 0; i < 4; ++i) w.u8(0);
  entrada.codificar(w);
  std::vector<uint8_t> marco = w.tomar();
  const uint64_t largo = marco.size() - 4;
  if (largo > TOPE_ENTRADA) {
    return std::unexpected(fmt::format("kerlo-store: la tanda {} pesa {} bytes (tope {})", entrada.id,
                                       largo, TOPE_ENTRADA));
  }
  for (int i = 0; i < 4; ++i) marco[static_cast<size_t>(i)] = static_cast<uint8_t>(largo >> (8 * i));

  if (auto d = rutas::asegurar_dir(ruta_); !d) {
    return std::unexpected(
        fmt::format("kerlo-store: no pude crear {}: {}", ruta_.parent_path().string(), d.error()));
  }

  const std::string ruta = ruta_.string();
  auto no_termina = [&](const std::string& hallado) {
    return std::unexpected(
        fmt::format("kerlo-store: {} no termina donde lo dejó esta historia: {}", ruta, hallado));
  };
  auto no_abre = [&](int e) {
    return std::unexpected(fmt::format("kerlo-store: no pude abrir {}: {}", ruta, texto_errno(e)));
  };

  // Opened without creating first, so we know whether this append made the
  // file (its directory entry then needs flushing too). A link planted at
  // the log's path is refused, never written through.
  constexpr int MODO = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  bool creado = false;
  Descriptor fd(::open(ruta_.c_str(), MODO));
  if (fd.get() < 0 && errno == ENOENT) {
    if (fin_ != 0) return no_termina(fmt::format("no existe y esta historia lo dejó en {}", fin_));
    fd = Descriptor(::open(ruta_.c_str(), MODO | O_CREAT, 0666));
    creado = fd.get() >= 0;
  }
  if (fd.get() < 0) return no_abre(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return no_abre(errno);
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(fmt::format("kerlo-store: no pude abrir {}: no es un archivo regular", ruta));
  }
  // Another process may append to the same log: the check of where the file
  // ends, the repair of a torn tail, the write and the flush happen under an
  // exclusive lock, so no frame is judged or cut while someone writes it.
  // Closing the file releases the lock.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return no_abre(errno);
  }
  if (::fstat(fd.get(), &st) != 0) return no_abre(errno);

  const auto tamano = static_cast<uint64_t>(st.st_size);
  if (tamano != fin_) {
    Descriptor lector(::open(ruta_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (lector.get() < 0) return no_abre(errno);
    auto v = cola::juzgar(lector.get(), fin_, tamano);
    if (!v) return std::unexpected(fmt::format("kerlo-store: no pude leer {}: {}", ruta, v.error()));
    if (!v->reparable) return no_termina(v->hallado);
    // Cut through the locked descriptor: the path could name another file by now.
    if (::ftruncate(fd.get(), static_cast<off_t>(fin_)) != 0) {
      return std::unexpected(fmt::format("kerlo-store: no pude truncar {}: {}", ruta, texto_errno(errno)));
    }
  }

  // One write for the whole frame: a reader never finds the length bytes
  // without the entry behind them unless the write itself was cut short.
  auto escrito = archivo::escribir_todo(fd.get(), marco);
  if (escrito && ::fsync(fd.get()) != 0) escrito = std::unexpected(texto_errno(errno));
  if (escrito && creado) {
    Descriptor dir(::open(ruta_.has_parent_path() ? ruta_.parent_path().c_str() : ".",
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) escrito = std::unexpected(texto_errno(errno));
  }
  if (!escrito) {
    // A partial frame would misalign every later one: take it back. Should
    // this fail too, the next append still finds and cuts the torn frame.
    [[maybe_unused]] int ignorado = ::ftruncate(fd.get(), static_cast<off_t>(fin_));
    return std::unexpected(fmt::format("kerlo-store: no pude escribir {}: {}", entrada.id, escrito.error()));
  }
  // The frame is durable; a close error cannot take it back.
  (void)fd.cerrar();

  fin_ += marco.size();
  entradas_.push_back(std::move(entrada));
  indexar(entradas_.size() - 1);
  return {};
}

namespace {

size_t hash_id(std::string_view id) { return std::hash<std::string_view>{}(id); }

}  // namespace

void Historial::indexar(uint64_t posicion) {
  auto poner = [&](std::vector<uint64_t>& ranuras, uint64_t pos) {
    const size_t mascara = ranuras.size() - 1;
    size_t i = hash_id(entradas_[pos].id) & mascara;
    while (ranuras[i] != 0) i = (i + 1) & mascara;
    ranuras[i] = pos + 1;
  };
  if (entradas_.size() * 2 > ranuras_.size()) {
    std::vector<uint64_t> nuevas(std::max<size_t>(64, ranuras_.size() * 2), 0);
    for (uint64_t v : ranuras_) {
      if (v != 0) poner(nuevas, v - 1);
    }
    ranuras_ = std::move(nuevas);
  }
  poner(ranuras_, posicion);
}

bool Historial::contiene(std::string_view id) const {
  if (ranuras_.empty()) return false;
  const size_t mascara = ranuras_.size() - 1;
  for (size_t i = hash_id(id) & mascara;; i = (i + 1) & mascara) {
    const uint64_t v = ranuras_[i];
    if (v == 0) return false;
    if (entradas_[v - 1].id == id) return true;
  }
}

std::map<std::string, std::vector<const Entrada*>> Historial::por_simbolo() const {
  std::map<std::string, std::vector<const Entrada*>> mapa;
  for (const auto& e : entradas_) {
    for (const auto& s : e.tanda.simbolos_tocados) mapa[s.archivo + "::" + s.simbolo].push_back(&e);
  }
  return mapa;
}

uint64_t Historial::bytes_en_disco() const {
  std::error_code ec;
  const auto n = std::filesystem::file_size(ruta_, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}

std::expected<void, std::string> truncar(const std::filesystem::path& ruta, uint64_t largo) {
  auto fallo = [&](int e) {
    return std::unexpected(fmt::format("kerlo-store: no pude truncar {}: {}", ruta.string(), texto_errno(e)));
  };
  Descriptor fd(::open(ruta.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return fallo(errno);
  if (::ftruncate(fd.get(), static_cast<off_t>(largo)) != 0) return fallo(errno);
  ::lseek(fd.get(), 0, SEEK_END);
  return {};
}

std::filesystem::path ruta_por_defecto(const std::filesystem::path& raiz) { return rutas::historial(raiz); }

}  // namespace kerlo_store
