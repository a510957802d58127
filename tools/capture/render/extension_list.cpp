// A plain substring search would take GL_EXT_foo for GL_EXT_foo_bar; this one
// requires a space or the list's end on both sides.
#include "extension_list.h"

#include <cstring>

bool listsExtension(const char *list, const char *name) {
    if (list == nullptr) {
        return false;
    }
    std::size_t n = std::strlen(name);
    for (const char *p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[n] == ' ' || p[n] == '\0';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}
