#pragma once
// The frame pipeline's environment switches, each read once per process on
// first use: on when the variable is set to valid UTF-8, the empty value
// included.
//   TESSURI_DEBUG_OVER      over_debug      trace the over layers' crop and changes
//   TESSURI_OVER_NOCACHE    over_nocache    rasterise the over layers every frame
//   TESSURI_OVER_FULLFRAME  over_fullframe  never crop the over layers
//   TESSURI_SKIP            skip_habilitado compare the scene with the last one (no effect)
//   TESSURI_OVER_OFF        over_off        never draw the over layers
namespace tessuri_ui::eventloop::redraw {

bool over_debug();
bool over_nocache();
bool over_fullframe();
bool skip_habilitado();
bool over_off();

// The rule of these switches for one value (null: unset).
bool interruptor_presente(const char* valor);

}  // namespace tessuri_ui::eventloop::redraw
