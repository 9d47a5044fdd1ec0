#pragma once
// Work under a restricted CPU mask, for tests of what sizes its threads by
// the cores a process may run on.
#include <functional>
#include <vector>

namespace pruebas {

// The CPUs of the calling thread's affinity mask, in order.
std::vector<int> cpus_de_la_mascara();

// Runs f on a thread of its own kept to `cpus` (its affinity set first), and
// joins it. A mask that cannot be set is a test failure and f does not run.
void en_hilo_con_cpus(const std::vector<int>& cpus, const std::function<void()>& f);

}  // namespace pruebas
