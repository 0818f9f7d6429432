// The program's entry point.
#include "shell/shell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/, int show_state) {
    return run_program(instance, show_state);
}
