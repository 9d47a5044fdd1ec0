/*
 * Runs a program as a child process and drives its window from outside. lanzar spawns it with
 * standard error going to a file; the waiting methods poll that file and waitpid; the window
 * methods find the window by the child's pid, then read it through Xlib or send input with
 * xdotool. The exit code and the window are remembered once known, and since a child can be reaped
 * just once, waitpid is called only while no exit code is stored. Tapiz stands apart, with an X
 * connection that lasts as long as its window.
 */
#include "apoyo/programa.hpp"

// Before Xlib, whose macros (None, Success, ...) would clash.
#include <kerlo_f0/proceso.hpp>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace pruebas {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One connection per call: the tests are few and short.
struct Pantalla {
  // Null when no display can be opened; the users of this struct test it before any Xlib call.
  Display* d = XOpenDisplay(nullptr);
  ~Pantalla() {
    if (d) XCloseDisplay(d);
  }
};

std::optional<unsigned long> pid_de(Display* d, Window w) {
  // True asks for an existing atom only: None means that no client has used the name yet, so no
  // window can carry the property.
  Atom a = XInternAtom(d, "_NET_WM_PID", True);
  if (a == None) return std::nullopt;
  Atom tipo;
  int formato;
  unsigned long n, resto;
  unsigned char* datos = nullptr;
  std::optional<unsigned long> r;
  // The length 1 counts 32-bit units. Xlib returns format 32 data as an array of long, 8 bytes
  // each on 64-bit Linux, which is why the value is read as unsigned long.
  if (XGetWindowProperty(d, w, a, 0, 1, False, XA_CARDINAL, &tipo, &formato, &n, &resto, &datos) == Success &&
      datos != nullptr && n == 1 && formato == 32)
    r = *reinterpret_cast<unsigned long*>(datos);
  if (datos) XFree(datos);
  return r;
}

// Depth first, a window before its children, stopping at the first match. IsViewable requires the
// window and all its ancestors to be mapped, so a window that is created but not yet shown is
// passed over. A window without a pid compares unequal.
std::optional<Window> buscar(Display* d, Window w, pid_t pid) {
  XWindowAttributes at;
  if (XGetWindowAttributes(d, w, &at) && at.map_state == IsViewable && pid_de(d, w) == static_cast<unsigned long>(pid))
    return w;
  Window raiz, padre, *hijos = nullptr;
  unsigned int n = 0;
  std::optional<Window> r;
  if (XQueryTree(d, w, &raiz, &padre, &hijos, &n))
    for (unsigned int i = 0; i < n && !r; ++i) r = buscar(d, hijos[i], pid);
  if (hijos) XFree(hijos);
  return r;
}

// Numbers the launches of this process, so two programs sharing a home get separate stderr files;
// the pid in the name separates test processes.
int& contador() {
  static int n = 0;
  return n;
}

// The program next to the test programs.
fs::path ruta_kerlo() { return fs::path(KERLO_TEST_BIN) / "kerlo"; }

// xdotool with these arguments; false when it failed or outlived ten seconds.
bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> v{"xdotool"};
  v.insert(v.end(), args.begin(), args.end());
  auto r = kerlo_f0::proceso::ejecutar(v, {.limite = 10s});
  return r && r->estado.exito();
}

}  // namespace

Tapiz::Tapiz(uint32_t rgb, uint32_t ancho, uint32_t alto) {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  if (!d) return;
  XSetWindowAttributes at{};
  at.background_pixel = rgb;  // the test server's 24-bit TrueColor visual
  // No window manager moves or frames it.
  at.override_redirect = True;
  // The server takes just the attributes named in the mask, so a field set above needs its CW bit
  // here.
  ventana_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, ancho, alto, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWOverrideRedirect, &at);
  XMapRaised(d, ventana_);
  // Waits until the server has handled the requests, so the window is mapped before a test starts
  // a program over it.
  XSync(d, False);
}

Tapiz::~Tapiz() {
  auto* d = static_cast<Display*>(display_);
  if (!d) return;
  if (ventana_) XDestroyWindow(d, ventana_);
  XCloseDisplay(d);
}

uint32_t Tapiz::pixel_de_pantalla(int x, int y) const {
  auto* d = static_cast<Display*>(display_);
  if (!d) return 0;
  // Reading the root includes the windows on top of it, so this gives what covers the spot now, be
  // it this window or another.
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  const uint32_t r = XGetPixel(img, 0, 0) & 0xffffff;
  XDestroyImage(img);
  return r;
}

fs::path raiz_fuente() { return KERLO_RAIZ_FUENTE; }
fs::path raiz_build() { return KERLO_RAIZ_BUILD; }

Programa Programa::lanzar(const fs::path& dir, const std::vector<std::string>& args, const fs::path& home,
                          const std::vector<std::string>& entorno, std::optional<fs::path> programa) {
  Programa p;
  // Creates home as well, which must exist before the child's stderr file is opened in it.
  fs::create_directories(home / ".config");
  p.errores_ = home / ("stderr-" + std::to_string(::getpid()) + "-" + std::to_string(++contador()) + ".txt");
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    const auto igual = s.find('=');
    if (igual != std::string::npos) env[s.substr(0, igual)] = s.substr(igual + 1);
  }
  env["HOME"] = home.string();
  env["XDG_CONFIG_HOME"] = (home / ".config").string();
  env["TESSURI_TIMING"] = "1";
  // Applied last, so the caller wins over both the inherited variables and the three set above.
  // The first '=' splits: "A=b=c" sets A to "b=c".
  for (const std::string& e : entorno) {
    const auto igual = e.find('=');
    if (igual == std::string::npos)
      env.erase(e);
    else
      env[e.substr(0, igual)] = e.substr(igual + 1);
  }
  std::vector<std::string> envs;
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);
  // Holds pointers into the strings of envs, so it is filled once envs has stopped growing; a
  // reallocation would leave them dangling.
  std::vector<char*> envp;
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);

  const std::string ejecutable = programa.value_or(ruta_kerlo()).string();
  std::vector<std::string> argv{ejecutable};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 2, p.errores_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added. With the directory change last, a relative
  // errores_ is still opened from the parent's directory.
  posix_spawn_file_actions_addchdir_np(&acciones, dir.c_str());
  // The child leads a process group of its own (its pid is the group's id),
  // so that whatever it starts (scripts/run's build, git) can be ended with it.
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&atributos, 0);
  // posix_spawn returns an error number instead of setting errno. A pid_ of -1 marks that there is
  // no child, and the methods that wait or send signals test for it first.
  if (posix_spawn(&p.pid_, ejecutable.c_str(), &acciones, &atributos, a.data(), envp.data()) != 0) p.pid_ = -1;
  posix_spawnattr_destroy(&atributos);
  posix_spawn_file_actions_destroy(&acciones);
  return p;
}

namespace {

// Whether a process of the group still runs. A zombie does not count: the
// orphans of the group are reaped by whoever adopts them, in their own time.
bool grupo_vivo(pid_t grupo) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string nombre = e.path().filename().string();
    // Entries of /proc with all-digit names are processes; the rest are skipped.
    if (nombre.empty() || nombre.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "stat");
    std::string linea;
    // A process can end between the listing and this read; it is then skipped.
    if (!std::getline(f, linea)) continue;
    // The command name stands in parentheses and may itself hold spaces or ')', so parsing starts
    // after the last one. "42 (a) b) S 1 40" leaves " S 1 40": state S, parent 1, group 40.
    const auto cierre = linea.rfind(')');
    if (cierre == std::string::npos) continue;
    std::istringstream resto(linea.substr(cierre + 1));
    char estado = 0;
    long padre = 0, pgrp = 0;
    if (resto >> estado >> padre >> pgrp && pgrp == grupo && estado != 'Z') return true;
  }
  return false;
}

}  // namespace

void Programa::terminar_grupo() {
  if (pid_ <= 0) return;
  // SIGTERM first: a build tool stops the compilers it started (they run in
  // groups of their own) before it goes; then SIGKILL for what remains. The
  // leader is reaped meanwhile, or its zombie would keep the group alive.
  ::kill(-pid_, SIGTERM);
  const auto fin = std::chrono::steady_clock::now() + 5s;
  int estado;
  while (std::chrono::steady_clock::now() < fin) {
    if (!salida_ && waitpid(pid_, &estado, WNOHANG) == pid_)
      salida_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    // The child's own exit is not enough: the wait goes on while another member of the group runs.
    if (salida_ && !grupo_vivo(pid_)) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(-pid_, SIGKILL);
  // SIGKILL cannot be caught, so this wait may block. The code stored is 137 (128 + 9).
  if (!salida_) {
    waitpid(pid_, &estado, 0);
    salida_ = 128 + SIGKILL;
  }
}

Programa::Programa(Programa&& o) noexcept
    : pid_(o.pid_), errores_(std::move(o.errores_)), salida_(o.salida_), ventana_(o.ventana_) {
  // Keeps the moved-from object's destructor from ending the group that now belongs to this one.
  o.pid_ = -1;
}

Programa::~Programa() {
  // Also when the child has exited: what it started may still run.
  terminar_grupo();
}

std::string Programa::errores() const {
  // Reads the whole file anew at each call, since the child may still be writing. A file that
  // cannot be opened gives an empty string.
  std::ifstream f(errores_, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Programa::esperar_linea(const std::string& texto, std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fin) {
    if (errores().find(texto) != std::string::npos) return true;
    if (pid_ <= 0) return false;
    int estado;
    // Reaping here uses up the child's status, so it is stored for esperar_salida to return later.
    if (!salida_ && waitpid(pid_, &estado, WNOHANG) == pid_)
      salida_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    // Looks once more: the child may have written the text after the read above and before it
    // ended.
    if (salida_) return errores().find(texto) != std::string::npos;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::optional<int> Programa::esperar_salida(std::chrono::milliseconds limite) {
  if (salida_ || pid_ <= 0) return salida_;
  const auto fin = std::chrono::steady_clock::now() + limite;
  int estado;
  while (std::chrono::steady_clock::now() < fin) {
    if (waitpid(pid_, &estado, WNOHANG) == pid_) {
      salida_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
      return salida_;
    }
    std::this_thread::sleep_for(10ms);
  }
  // This also stores an exit code, so although this call returns none, a later one returns that
  // code, such as 143 (128 + 15) for a child that SIGTERM ended.
  terminar_grupo();
  return std::nullopt;
}

std::optional<unsigned long> Programa::ventana(std::chrono::milliseconds limite) {
  // Once found, the window is not looked up again, even if it has closed since.
  if (ventana_) return ventana_;
  Pantalla p;
  if (!p.d) return std::nullopt;
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fin) {
    if (auto w = buscar(p.d, DefaultRootWindow(p.d), pid_)) return ventana_ = *w;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

std::string Programa::titulo() {
  auto w = ventana();
  Pantalla p;
  if (!w || !p.d) return {};
  // _NET_WM_NAME when the window has one, else the bytes of WM_NAME.
  for (const char* nombre : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom tipo;
    int formato;
    unsigned long n, resto;
    unsigned char* datos = nullptr;
    std::string r;
    // The length is in 32-bit units, so up to 4096 bytes are read. AnyPropertyType accepts both
    // UTF8_STRING and STRING titles.
    if (XGetWindowProperty(p.d, *w, XInternAtom(p.d, nombre, False), 0, 1024, False, AnyPropertyType, &tipo,
                           &formato, &n, &resto, &datos) == Success &&
        datos && formato == 8)
      r.assign(reinterpret_cast<char*>(datos), n);
    if (datos) XFree(datos);
    if (!r.empty()) return r;
  }
  return {};
}

Captura Programa::capturar() {
  Captura c;
  auto w = ventana();
  Pantalla p;
  if (!w || !p.d) return c;
  XWindowAttributes at;
  XGetWindowAttributes(p.d, *w, &at);
  XImage* img = XGetImage(p.d, *w, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
  // Returning before the sizes are set leaves the capture empty, which capturar_hasta takes as not
  // ready and tries again.
  if (!img) return c;
  c.ancho = at.width;
  c.alto = at.height;
  c.pixeles.resize(size_t(c.ancho) * c.alto);
  // Row by row, as Captura::pixel indexes it: at a width of 800, (10, 2) is element 1610. The mask
  // keeps the low 24 bits.
  for (uint32_t y = 0; y < c.alto; ++y)
    for (uint32_t x = 0; x < c.ancho; ++x) c.pixeles[size_t(y) * c.ancho + x] = XGetPixel(img, x, y) & 0xffffff;
  XDestroyImage(img);
  return c;
}

void Programa::cerrar() {
  auto w = ventana();
  Pantalla p;
  if (!w || !p.d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = *w;
  e.xclient.message_type = XInternAtom(p.d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(p.d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // It is a request: the program closes in its own time, and esperar_salida waits for that.
  XSendEvent(p.d, *w, False, NoEventMask, &e);
  XFlush(p.d);
}

void Programa::mover(int x, int y) {
  if (auto w = ventana()) xdotool({"mousemove", "--window", std::to_string(*w), std::to_string(x), std::to_string(y)});
}

void Programa::clic(int x, int y) {
  mover(x, y);
  // The click lands wherever the pointer is, so the move has to come first.
  xdotool({"click", "1"});
}

void Programa::arrastrar(int x0, int y0, int x1, int y1) {
  mover(x0, y0);
  xdotool({"mousedown", "1"});
  // A few steps, so the drag moves through the loop as a hand would.
  for (int i = 1; i <= 4; ++i) {
    // Multiplying before dividing keeps the steps even and ends exactly on the target: from 0 to
    // 10 they are 2, 5, 7 and 10.
    mover(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    std::this_thread::sleep_for(20ms);
  }
  xdotool({"mouseup", "1"});
}

void Programa::rueda_arriba(int x, int y) {
  mover(x, y);
  // X reports the wheel as buttons: 4 is a notch up, 5 a notch down.
  xdotool({"click", "4"});
}

void Programa::rueda_abajo(int x, int y, int veces) {
  mover(x, y);
  // The delay is in milliseconds, so ten notches take about 0.3 seconds, within xdotool's
  // ten-second limit.
  xdotool({"click", "--repeat", std::to_string(veces), "--delay", "30", "5"});
}

}  // namespace pruebas
