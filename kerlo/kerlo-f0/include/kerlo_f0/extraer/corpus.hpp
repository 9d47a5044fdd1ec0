#pragma once
// The corpus of a measurement, read from the corpus directory of a
// repository root (the engine home's corpus directory):
//   "f0.txt": one batch per line: the first word of a trimmed line longer
//     than 6 bytes that does not begin with "#"; the rest is a comment. File
//     order, duplicates kept.
//   "f0_incidentes.tsv": one incident per trimmed, tab-separated line of at
//     least 5 columns; empty lines, "#" lines and the header row (first
//     column "incidente") are skipped; columns after the sixth are ignored.
// A line that cannot be used is skipped without a word; only a file that
// cannot be read is an error.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::extraer::corpus {

struct IncidenteF0 {
  std::string incidente;   // several rows may share one id
  std::string sha;         // full or abbreviated: matched by prefix
  std::string rol;         // "fix_unid" keeps the row out of the recall
  std::string detectores;  // names joined by "+", or "-" for none
  std::string quinta;      // carried, not interpreted
  std::string sexta;       // carried; empty when the row has 5 columns
  bool operator==(const IncidenteF0&) const = default;
};

// Reading of the incident table stops after the first incident taken from
// a line (counted from 0, every line counted) beyond this one.
inline constexpr size_t ULTIMA_LINEA_INCIDENTES = 10000;

std::filesystem::path corpus_dir(const std::filesystem::path& raiz);

// Error: "corpus/f0.txt: {}" with the system's message (text that is not
// UTF-8 included). The prefix is fixed whatever the directory is.
std::expected<std::vector<std::string>, std::string> cargar_corpus(const std::filesystem::path& raiz);
std::expected<std::vector<std::string>, std::string> cargar_corpus_de(const git::GitCliente& git);

// Error: "corpus/f0_incidentes.tsv: {}" with the system's message.
std::expected<std::vector<IncidenteF0>, std::string> cargar_incidentes(
    const std::filesystem::path& raiz);

}  // namespace kerlo_f0::extraer::corpus
