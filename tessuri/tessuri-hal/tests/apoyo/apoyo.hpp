#pragma once
// Test support of the rendering back end.
//
//   CapturaStderr c;                  // fd 2 goes to a temporary file until c.lineas()/destruction
//   ... code that warns ...
//   EXPECT_EQ(c.lineas(), (std::vector<std::string>{"tessuri-hal: ..."}));
//   lineas(h.stderr_)                 // any text split the same way
//
//   auto r = en_hijo([] { ...; return 0; });   // runs in a forked child
//   r.estado (waitpid status), r.stderr_ (what the child wrote on fd 2)
//
//   VariableTemporal v("TESSURI_GPU_BACKEND", " Vulkan ");  // restored at destruction; nullopt unsets
//   RegistroFalso r({adaptador(...)});                      // fake adapters until destruction
//   auto bytes = leer_textura(device, queue, textura);      // packed rows, top row first
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/gpu/instancia.hpp"

namespace tessuri_hal::pruebas {

// The text split at "\n" (the last line's "\n" dropped).
std::vector<std::string> lineas(const std::string& texto);

class CapturaStderr {
 public:
  CapturaStderr();
  ~CapturaStderr();
  CapturaStderr(const CapturaStderr&) = delete;
  CapturaStderr& operator=(const CapturaStderr&) = delete;
  // Ends the capture (fd 2 restored) and gives everything written.
  std::string texto();
  // The same by line.
  std::vector<std::string> lineas();

 private:
  void terminar();
  int guardado_ = -1;
  int archivo_ = -1;
  std::string texto_;
};

struct Hijo {
  int estado = 0;       // as waitpid gives it
  std::string stderr_;  // the child's standard error
};
// Forks; the child runs f with fd 2 on a pipe and exits with its result.
Hijo en_hijo(const std::function<int()>& f);

class VariableTemporal {
 public:
  VariableTemporal(std::string nombre, std::optional<std::string> valor);
  ~VariableTemporal();

 private:
  std::string nombre_;
  std::optional<std::string> antes_;
};

class RegistroFalso {
 public:
  explicit RegistroFalso(std::vector<gpu::AdaptadorDescrito> adaptadores) { gpu::registro::fijar(std::move(adaptadores)); }
  ~RegistroFalso() { gpu::registro::restaurar(); }
};

gpu::AdaptadorDescrito adaptador(std::string nombre, gpu::Backend backend, gpu::DeviceType tipo);

// The texture's texels, read back through a copy into a mapped buffer.
std::vector<uint8_t> leer_textura(const gpu::Device& device, const gpu::Queue& queue, const gpu::Texture& t);

}  // namespace tessuri_hal::pruebas
