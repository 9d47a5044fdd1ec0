#pragma once
// The git client's batch object reader: one long-lived "git cat-file
// --batch" child that answers the object reads of a piece of work.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer::git {

struct GitCliente;

// What LectorObjetos::leer_textos answers for one path.
struct TextoDeRuta {
  // As LectorObjetos::leer answers it; absent too for an object over the
  // request's limit.
  std::optional<std::string> texto;
  // The object was over the request's limit: judged by the size its header
  // gives, its content never held.
  bool grande = false;
  bool operator==(const TextoDeRuta&) const = default;
};

// The error of a path whose tree names an object that git cannot read (a
// damaged object store): the path (quoted), the revision as asked, the
// object's id.
inline constexpr std::string_view ERROR_ILEGIBLE =
    "texto de {} en {}: el árbol nombra el objeto {} y git no lo puede leer (git fsck dice qué falta)";

// What an answer of the reader that breaks off names after the step's own
// error ("cat-file header raro: ...", "cat-file cuerpo: ..."; a damaged
// pack makes git stop in the header or the content of an object): the
// object as asked (an id, or a revision's tree), the path it was asked for
// (quoted) and the revision as asked.
inline constexpr std::string_view LUGAR_DEL_OBJETO = "objeto {} de {} en {}";

// One long-lived "git cat-file --batch" child for the object reads of one
// piece of work (a verdict reads its changed files, then caller files and
// re-export files at the parent): each read answers exactly as
// GitCliente::cat_file_batch would, without a process of its own. Started
// on the first read; a read that fails leaves no child, so the next starts
// afresh. Not for use from two threads at once. The destructor closes the
// child's input and reaps it (bounded, see proceso::Hijo).
//
// A request for a path at a full commit id ("ID:path", "ID^:path") is
// answered by walking the trees on the reader's side, each tree read once
// per reader, then asking for the object by its id: git would read every
// tree on the way again for each path. An answer on the way to such a path
// that breaks off is an error that names, in parentheses after the step's
// own text, the object and the path (LUGAR_DEL_OBJETO).
class LectorObjetos {
 public:
  explicit LectorObjetos(const GitCliente& git);
  ~LectorObjetos();
  LectorObjetos(const LectorObjetos&) = delete;
  LectorObjetos& operator=(const LectorObjetos&) = delete;

  // As GitCliente::cat_file_batch. With no requests and no child yet, one
  // short child is still run, so a git that cannot answer is told as there.
  std::expected<std::vector<std::optional<std::string>>, std::string> leer(std::span<const std::string> pedidos,
                                                                           bool solo_blobs = false);
  // The texts of files, each asked as "ID:path" or "ID^:path", with a size
  // limit per request (`topes`, one each, or empty for none). Answered as
  // leer answers them, except that:
  // - a path that a tree names but whose object (or a folder's on the way)
  //   git cannot read is the error ERROR_ILEGIBLE, where leer answers it
  //   absent like a path the tree does not hold; a submodule's entry names a
  //   commit of another repository and stays absent;
  // - an object over its limit is `grande`, its content passed over unread.
  std::expected<std::vector<TextoDeRuta>, std::string> leer_textos(std::span<const std::string> pedidos,
                                                                   std::span<const uint64_t> topes = {});
  // The id of the commit the revision names, or the commit an annotated tag
  // names; absent when the reader gives none (missing, ambiguous, a tree or
  // a blob, or any failure).
  std::optional<std::string> commit_de(std::string_view revision);
  // Ends the child and waits for it: "git cat-file --batch falló ({})" when
  // it exits with a failure after answering. Nothing to do without a child.
  std::expected<void, std::string> cerrar();

 private:
  std::expected<std::vector<TextoDeRuta>, std::string> leer_con(std::span<const std::string> pedidos, bool solo_blobs,
                                                                std::span<const uint64_t> topes, bool estricto);

  const GitCliente* git_;
  std::unique_ptr<proceso::Hijo> hijo_;
  std::unordered_map<std::string, std::string> arboles_;  // raw bytes of the trees read, by id
  std::unordered_map<std::string, std::string> raices_;   // root tree id by revision
};

}  // namespace kerlo_f0::extraer::git
