/*
 * Support for the tests: capturing stderr in this process or in a child, setting environment
 * variables for a scope, describing adapters and reading textures back. The capture and variable
 * helpers alter state of the whole process and restore it on destruction, so overlapping ones must
 * end in reverse order.
 */
#include "apoyo/apoyo.hpp"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessuri_hal::pruebas {

// Blank lines are kept, but a final newline adds no empty one: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lineas(const std::string& texto) {
  std::vector<std::string> r;
  size_t ini = 0;
  while (ini < texto.size()) {
    size_t fin = texto.find('\n', ini);
    if (fin == std::string::npos) fin = texto.size();
    r.push_back(texto.substr(ini, fin - ini));
    ini = fin + 1;
  }
  return r;
}

CapturaStderr::CapturaStderr() {
  char plantilla[] = "/tmp/tessuri-hal-stderr-XXXXXX";
  archivo_ = mkstemp(plantilla);
  // Only the name goes; the file lasts until its descriptors are closed, so nothing remains in
  // /tmp.
  unlink(plantilla);
  guardado_ = dup(STDERR_FILENO);
  dup2(archivo_, STDERR_FILENO);
}

CapturaStderr::~CapturaStderr() { terminar(); }

// Ends the capture and loads its text. It runs once: guardado_ becomes -1, so later calls from
// texto(), lineas() or the destructor return at once.
void CapturaStderr::terminar() {
  if (guardado_ < 0) return;
  dup2(guardado_, STDERR_FILENO);
  close(guardado_);
  guardado_ = -1;
  // The duplicated descriptors share one file offset, left at the end by the writes; without
  // rewinding, nothing would be read.
  lseek(archivo_, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(archivo_, buf, sizeof buf)) > 0) texto_.append(buf, static_cast<size_t>(n));
  close(archivo_);
}

std::string CapturaStderr::texto() {
  terminar();
  return texto_;
}

std::vector<std::string> CapturaStderr::lineas() {
  terminar();
  return pruebas::lineas(texto_);
}

Hijo en_hijo(const std::function<int()>& f) {
  int p[2];
  if (pipe(p) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    dup2(p[1], STDERR_FILENO);
    close(p[1]);
    // Exits without running static destructors or atexit handlers inherited from the parent.
    std::_Exit(f());
  }
  // While the parent holds a write end, the read loop below would never see the end of the pipe.
  close(p[1]);
  Hijo h;
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) h.stderr_.append(buf, static_cast<size_t>(n));
  close(p[0]);
  // Waiting comes after reading, since a child that fills the pipe would block forever. The result
  // is the raw wait status, not the exit code.
  waitpid(pid, &h.estado, 0);
  return h;
}

VariableTemporal::VariableTemporal(std::string nombre, std::optional<std::string> valor) : nombre_(std::move(nombre)) {
  // An unset variable leaves antes_ empty, so the destructor unsets it again instead of setting it
  // to "".
  if (const char* v = std::getenv(nombre_.c_str())) antes_ = v;
  if (valor) setenv(nombre_.c_str(), valor->c_str(), 1);
  else unsetenv(nombre_.c_str());
}

VariableTemporal::~VariableTemporal() {
  if (antes_) setenv(nombre_.c_str(), antes_->c_str(), 1);
  else unsetenv(nombre_.c_str());
}

gpu::AdaptadorDescrito adaptador(std::string nombre, gpu::Backend backend, gpu::DeviceType tipo) {
  gpu::AdaptadorDescrito a;
  a.info.name = std::move(nombre);
  a.info.backend = backend;
  a.info.device_type = tipo;
  return a;
}

std::vector<uint8_t> leer_textura(const gpu::Device& device, const gpu::Queue& queue, const gpu::Texture& t) {
  const uint32_t fila = t.width() * gpu::bytes_por_texel(t.format());
  // Copies to a buffer need rows aligned to 256 bytes: 100 texels of 4 bytes take 400, rounded up
  // to 512. The padding is dropped when copying to the result.
  const uint32_t paso = (fila + 255) / 256 * 256;
  auto buf = device.create_buffer({"tessuri-prueba-lectura", uint64_t{paso} * t.height(),
                                   gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST, false});
  auto enc = device.create_command_encoder({"tessuri-prueba-lectura"});
  enc.copy_texture_to_buffer({t, {}}, {buf, {0, paso, t.height()}}, {t.width(), t.height(), 1});
  queue.submit(enc.finish());
  EXPECT_FALSE(block_on(buf.map_async(gpu::MapMode::Read)).has_value());
  auto bytes = buf.get_mapped_range();
  // Starts zeroed, and stays so if the mapped range is empty.
  std::vector<uint8_t> r(size_t{fila} * t.height());
  for (uint32_t y = 0; y < t.height(); ++y)
    if (!bytes.empty()) std::memcpy(r.data() + size_t{y} * fila, bytes.data() + size_t{y} * paso, fila);
  buf.unmap();
  return r;
}

}  // namespace tessuri_hal::pruebas
