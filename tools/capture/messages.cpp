// Escaped, prefixed lines on standard error. Arguments such as --out reach
// messages verbatim, and a newline or an escape sequence in them must not
// split the line or reach the terminal as a command.
#include "messages.h"

#include <cstdio>

std::string escapeControls(const std::string &text) {
    std::string escaped;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f && byte != '\\') {
            escaped += c;
            continue;
        }
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            default: {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                escaped += hex;
            }
        }
    }
    return escaped;
}

void reportLine(const std::string &message) {
    std::string line = "logo-capture: " + escapeControls(message) + "\n";
    std::fputs(line.c_str(), stderr);
}
