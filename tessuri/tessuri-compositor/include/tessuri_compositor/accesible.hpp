#pragma once
// What assistive technology sees of a mounted list: the accessible children
// of a node, its label and whether it answers a press.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"

namespace tessuri_compositor::accesible {

using render::montaje::MountedNode;

// The direct children of node i whose semantics do not hide them (a hidden
// child goes with its subtree). An index past the list ends the program.
std::vector<size_t> direct_children(const std::vector<MountedNode>& nodes, size_t i);

// The semantic label; else the node's text; with semantics but no text,
// its title.
std::optional<std::string> etiqueta(const MountedNode& node);

// Whether node i answers a press: its own click message or positional
// click handler, or, for a node with a role of its own, exactly one
// clickable plain descendant. False past the list.
bool click_target(const std::vector<MountedNode>& nodes, size_t i);

}  // namespace tessuri_compositor::accesible
