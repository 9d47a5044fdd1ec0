// The layer probe and the cap on open layers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>

#include "tessuri_hal/entorno.hpp"
#include "tessuri_compositor/render/medicion.hpp"

namespace tessuri_compositor::render::medicion {

namespace {

// Relaxed order is enough, as the cap is a lone number that guards no other data.
std::atomic<size_t> MAX_CAPAS{MAX_CAPAS_INICIAL};

bool entorno_capas() {
  // Read once per process: changing the variable after the first call has no effect.
  static const bool D = interruptor_capas(std::getenv("TESSURI_DEBUG_CAPAS"));
  return D;
}

// Writes all of `s`, retrying short writes; errors are dropped.
void escribir_todo(int fd, const std::string& s) {
  size_t hecho = 0;
  while (hecho < s.size()) {
    ssize_t n = ::write(fd, s.data() + hecho, s.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    hecho += size_t(n);
  }
}

}  // namespace

size_t max_capas() { return MAX_CAPAS.load(std::memory_order_relaxed); }

void set_max_capas(size_t n) {
  // Zero is ignored, so the setter cannot leave a cap that allows no layers.
  if (n != 0) MAX_CAPAS.store(n, std::memory_order_relaxed);
}

bool interruptor_capas(const char* valor) {
  const auto v = tessuri_hal::entorno::interpretar(valor);
  return v && v->crudo != "0";
}

// Takes the rows by value because it sorts them. The most frequent come first, and ties keep the
// order they were first reported in.
std::string linea_capas(std::vector<Forma> filas, size_t pico) {
  std::stable_sort(filas.begin(), filas.end(), [](const Forma& a, const Forma& b) { return a.calls > b.calls; });
  std::string unidas;
  for (size_t i = 0; i < filas.size(); ++i) {
    if (i) unidas += " | ";
    const Forma& f = filas[i];
    unidas += fmt::format("{}n×{} img {}/{} prof {}", f.nodes, f.calls, f.images_drawn, f.image_nodes, f.deepest);
  }
  return fmt::format("tessuri-capas · en 1s por árbol: {} · pico histórico {}", unidas, pico);
}

Sonda::Sonda(Opciones o) : o_(std::move(o)) {}

bool Sonda::activa() {
  // A value in the options replaces the environment variable. When the switch is off, the marker
  // file can still turn the probe on.
  if (o_.entorno ? *o_.entorno : entorno_capas()) return true;
  std::lock_guard l(cent_);
  auto ahora = o_.reloj();
  // The answer is kept for one second, which limits the file checks when this is asked often; a
  // new marker may go unnoticed for that long.
  if (ultima_mirada_ && ahora - ultima_mirada_->first < std::chrono::seconds(1)) return ultima_mirada_->second;
  struct stat st;
  // lstat does not follow links, so a dangling link also counts as present.
  bool existe = ::lstat(o_.marcador.c_str(), &st) == 0;
  ultima_mirada_ = {ahora, existe};
  return existe;
}

void Sonda::reportar(size_t deepest, size_t drawn, size_t with_image, size_t nodes) {
  std::unique_lock l(formas_mu_);
  // Rows are told apart by node count alone, so two trees of the same size share one. Two reports
  // of 120 nodes drawing 3 and 4 images give one row with 2 calls and 7 drawn.
  auto fila = std::find_if(formas_.begin(), formas_.end(), [&](const Forma& f) { return f.nodes == nodes; });
  if (fila == formas_.end()) {
    formas_.push_back({nodes, 1, drawn, with_image, deepest});
  } else {
    fila->calls += 1;
    fila->images_drawn += drawn;
    fila->image_nodes += with_image;
    fila->deepest = std::max(fila->deepest, deepest);
  }
  size_t previo = pico_.load();
  // A failed exchange reloads previo, so the loop ends once the stored peak is at least deepest.
  while (previo < deepest && !pico_.compare_exchange_weak(previo, deepest)) {
  }

  auto ahora = o_.reloj();
  // Time counts from the first report, so the first line comes a second later at the earliest:
  // with reports at 0, 400 and 1100 ms, the third prints all three.
  if (!t0_) t0_ = ahora;
  auto ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(ahora - *t0_).count());
  // A clock that steps back gives zero instead of wrapping the unsigned difference.
  uint64_t pasado = ms >= ultimo_ms_ ? ms - ultimo_ms_ : 0;
  if (pasado < 1000) return;
  ultimo_ms_ = ms;
  std::string linea = linea_capas(formas_, pico_.load()) + "\n";
  formas_.clear();
  // The line is already built, so the lock is released before the slow writes and other reporters
  // do not wait on them.
  l.unlock();
  escribir(linea);
}

size_t Sonda::pico() const { return pico_.load(); }

void Sonda::reiniciar(Opciones o) {
  // Locks both mutexes together, since the state being reset is split between them.
  std::scoped_lock l(cent_, formas_mu_);
  o_ = std::move(o);
  ultima_mirada_.reset();
  formas_.clear();
  pico_ = 0;
  t0_.reset();
  ultimo_ms_ = 0;
}

// The report file's name is fixed and its directory shared: a link planted
// there by someone else must not make this process write into their file,
// so only a regular file of this user with a single link is appended to.
void Sonda::escribir(const std::string& linea) {
  escribir_todo(o_.fd_error, linea);
  int fd = ::open(o_.informe.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st;
  // Checks the open descriptor, not the path, so the file examined is the very one written to.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
    escribir_todo(fd, linea);
  ::close(fd);
}

Sonda& sonda_proceso() {
  static Sonda s;
  return s;
}

bool sonda_capas_activa() { return sonda_proceso().activa(); }

void reportar_capas(size_t deepest, size_t drawn, size_t with_image, size_t nodes) {
  sonda_proceso().reportar(deepest, drawn, with_image, nodes);
}

}  // namespace tessuri_compositor::render::medicion
