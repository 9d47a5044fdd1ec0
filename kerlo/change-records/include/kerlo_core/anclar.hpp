#pragma once
// Anchoring a change record in the checkpoint register: one checkpoint entry
// of the series "kerlo"/"tanda" carrying the batch's root, its one-line
// summary, its time and its author, linked to the root of the batch anchored
// last before it.
//
//     auto raiz = kerlo_core::anclar_tanda(escritor, tanda, {quonda_checkpoint::autor::Humano{}});
#include <array>
#include <cstdint>

#include <quonda_checkpoint/registro.hpp>
#include <signed_log/fork_proof.hpp>

#include "kerlo_core/tanda.hpp"

namespace kerlo_core {

// Appends the checkpoint through `escritor` and returns `tanda.raiz()`. The
// previous root is the newest "kerlo"/"tanda" checkpoint of the register;
// none when there is none or when the register does not read back (it does
// not verify from the all-zero root, or a payload is not a record): the
// anchoring goes on all the same. Time: `ts` in microseconds, saturating at
// the largest u64. Nothing is reported back. The caller holds the writer
// exclusively from the read to the append.
std::array<uint8_t, 32> anclar_tanda(fork_proof::Escritor& escritor, const Tanda& tanda,
                                     quonda_checkpoint::Autor autor);

}  // namespace kerlo_core
