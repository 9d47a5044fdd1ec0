#pragma once
// The program's entry: keeps the command line for init, then hands the
// viewer to the runtime, which returns only when the window is closed
// (exit code 0; 3 without a display; 101 after a panic).
namespace kerlo_app_tessuri {

int main(int argc, char** argv);

}  // namespace kerlo_app_tessuri
