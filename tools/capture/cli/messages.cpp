// Escaped, prefixed lines on standard error. Arguments such as --out reach
// messages verbatim, and a newline or an escape sequence in them must not
// split the line or reach the terminal as a command.
#include "messages.h"

#include <cstdio>

std::string escapeControls(const std::string &text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        unsigned char byte = static_cast<unsigned char>(c);
        // U+0080 to U+009F in UTF-8: C1 controls, which terminals obey too
        // (U+009B starts a command like ESC [).
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", next);
            escaped += code;
            ++i;
            continue;
        }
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
