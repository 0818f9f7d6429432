// Text for a terminal line: how many columns the terminal has, and a UTF-8 text cut to columns.
#pragma once

#include <string>

// Whether standard error is a terminal.
bool stderr_is_terminal();
// The columns of the terminal on standard error; 80 when it does not say.
int terminal_columns();
// The columns text takes: East Asian wide and full-width characters two, others one.
int text_columns(const std::string& text);
// text when it takes at most columns; otherwise "…" and as much of its end as fits beside it, cut
// between characters (a path's last part, its name, is what matters most). "" when columns < 2.
std::string cut_from_start(const std::string& text, int columns);
