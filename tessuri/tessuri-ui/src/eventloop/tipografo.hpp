#pragma once
// The main window's typesetter, loaded while SDL reaches the display.
//
// Loading the font set (fontconfig's list of the system's fonts, then the
// four embedded ones) takes 10–40 ms, about as long as SDL takes to start
// and much longer than the window itself. `run` starts it on a thread of its
// own before it starts SDL; the first `resumed` takes the loaded one.
//
//   adelantar_tipografo();                              // at the start of run
//   std::optional<Typesetter> t = tomar_tipografo();    // in resumed
//
// One typesetter is loaded ahead per process: a later call, or one with
// nothing loaded ahead, builds a new one on the calling thread.
#include "tessuri_text/typesetter.hpp"

namespace tessuri_ui::eventloop {

// Starts loading a typesetter on a thread of its own, unless one is loading
// or waiting to be taken.
void adelantar_tipografo();
// The typesetter loaded ahead (waiting for it to be ready), or a new one.
tessuri_text::Typesetter tomar_tipografo();

}  // namespace tessuri_ui::eventloop
