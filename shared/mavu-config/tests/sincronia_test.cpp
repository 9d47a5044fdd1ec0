// A save is durable only once the folder holding the renamed file is synced:
// fsync and rename are interposed in this program and recorded in order.
#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/config.hpp"

namespace {

std::mutex& cerrojo() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& pasos() {
  static std::vector<std::string> v;
  return v;
}
// A temporary's unique suffix (".tmp.XXXXXX") is recorded as "XXXXXX", so
// that the steps can be compared.
void anotar(std::string s) {
  if (const auto i = s.rfind(".tmp."); i != std::string::npos && s.size() == i + 11) s.replace(i + 5, 6, "XXXXXX");
  std::lock_guard g(cerrojo());
  pasos().push_back(std::move(s));
}

}  // namespace

extern "C" int fsync(int fd) {
  char ruta[4096];
  ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), ruta, sizeof ruta - 1);
  anotar("fsync " + std::string(ruta, n > 0 ? static_cast<size_t>(n) : 0));
  using Fn = int (*)(int);
  static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

extern "C" int rename(const char* de, const char* a) {
  anotar(std::string("rename ") + a);
  using Fn = int (*)(const char*, const char*);
  static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "rename"));
  return real(de, a);
}

namespace {

using namespace mavu_config;
namespace fs = std::filesystem;

TEST(Sincronia, CadaRenombreSeguidoDeLaCarpeta) {
  pruebas::mavu::DirTemporal dir;
  pruebas::mavu::EntornoTemporal home("HOME", (dir.ruta() / "casa").string());
  pruebas::mavu::EntornoTemporal xdg("XDG_CONFIG_HOME", (dir.ruta() / "xdg").string());
  // The canonical form, as /proc shows the descriptors.
  fs::create_directories(dir.ruta() / "xdg" / "mavu");
  const fs::path mavu = fs::canonical(dir.ruta() / "xdg" / "mavu");
  pruebas::mavu::escribir(mavu / "config.json", "{");  // set aside first

  MavuConfig c;
  c.theme_variant = "dark";
  c.ai.llm.api_key = "k";
  {
    std::lock_guard g(cerrojo());
    pasos().clear();
  }
  ASSERT_TRUE(c.save());
  std::vector<std::string> vistos;
  {
    std::lock_guard g(cerrojo());
    vistos = pasos();
  }
  const std::string m = mavu.string();
  const std::vector<std::string> esperados = {
      "fsync " + m + "/credenciales.json.tmp.XXXXXX", "rename " + m + "/credenciales.json", "fsync " + m,
      "fsync " + m,  // the unreadable "config.json" moved to "config.json.bak"
      "fsync " + m + "/config.json.tmp.XXXXXX",       "rename " + m + "/config.json",       "fsync " + m,
  };
  EXPECT_EQ(vistos, esperados);
  EXPECT_EQ(pruebas::mavu::leer(mavu / "config.json.bak"), "{");

  // Deleting the credentials file is synced as well.
  {
    std::lock_guard g(cerrojo());
    pasos().clear();
  }
  c.ai.llm.api_key.clear();
  ASSERT_TRUE(c.save());
  {
    std::lock_guard g(cerrojo());
    vistos = pasos();
  }
  EXPECT_EQ(vistos, (std::vector<std::string>{"fsync " + m, "fsync " + m + "/config.json.tmp.XXXXXX",
                                              "rename " + m + "/config.json", "fsync " + m}));
  EXPECT_FALSE(fs::exists(mavu / "credenciales.json"));
}

}  // namespace
