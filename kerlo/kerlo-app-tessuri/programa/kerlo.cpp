/*
 * Passes the command line on and returns the result as exit status.
 */
#include "kerlo_app_tessuri/main.hpp"

int main(int argc, char** argv) { return kerlo_app_tessuri::main(argc, argv); }
