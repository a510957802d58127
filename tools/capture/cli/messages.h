// The lines logo-capture prints on standard error: one per failure, and the
// notes --verbose asks for. Used by main and by any unit that reports.
#pragma once

#include <string>

// text with every control character (newlines, tabs, escapes, DEL, and the
// C1 controls of UTF-8) written as a visible escape such as \n, \x1b or
// \u009b, so a message stays one line and cannot drive the terminal.
std::string escapeControls(const std::string &text);

// "logo-capture: MESSAGE" on standard error, escaped.
void reportLine(const std::string &message);
