// Writes the start window's link buttons as JSON, so that the end-to-end tests expect what the program is built from.
#include "ui/window_description.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>

namespace {

// A JSON string; the table's texts are UTF-8, which JSON carries as it is.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.json\n";
        return 2;
    }
    using namespace quendal::ui;
    const WindowDescription* window = find_window(program_windows(), start_window_number);
    if (!window) {
        std::cerr << "the program has no start window\n";
        return 1;
    }
    // One entry per button, keyed by the control's name, in the table's order.
    std::string json = "{";
    for (const ControlRecord& record : window->controls) {
        const auto* button = std::get_if<ButtonSettings>(&record.settings);
        if (!button)
            continue;
        json += json.size() > 1 ? ",\n " : "\n ";
        json += quoted(record.name) + ": {\"caption\": " + quoted(button->caption) +
                ", \"address\": " + quoted(button->address) + "}";
    }
    json += "\n}\n";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
