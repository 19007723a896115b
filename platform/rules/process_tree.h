// Which processes the program must end as it exits: the web engine's helpers and all they started.
#pragma once

#include "platform/rules/engine_facts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quendal::platform {

// One line of the process table, as /proc/PID/stat tells it.
struct ProcessEntry {
    int pid = 0;
    int parent = 0;
    std::string name;            // the kernel's name for it, cut to 15 characters
    unsigned long long start = 0; // start time in clock ticks since boot: with pid, who it is
};

// The fields of one /proc/PID/stat line that say who a process is. Allocates
// nothing, so that it may run in a child forked from a threaded program.
struct StatFields {
    int pid = 0;
    int parent = 0;
    std::string_view name;
    char state = '?'; // 'Z' and 'X': ended, waiting to be reaped
    unsigned long long start = 0;
};

// False for text that is not such a line. The name is in parentheses and may
// itself hold spaces and ")", so the fields are counted from the last ")".
inline bool parse_stat_fields(std::string_view text, StatFields& out)
{
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    StatFields fields;
    std::size_t i = 0;
    for (; i < open && text[i] >= '0' && text[i] <= '9'; ++i)
        fields.pid = fields.pid * 10 + (text[i] - '0');
    if (i == 0 || fields.pid == 0)
        return false;
    fields.name = text.substr(open + 1, close - open - 1);
    // After the name: state (field 3), parent (4), ... start time (22).
    int field = 2;
    std::size_t pos = close + 1;
    bool have_parent = false;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n')
            ++end;
        if (end == pos)
            break;
        ++field;
        if (field == 3)
            fields.state = text[pos];
        if (field == 4 || field == 22) {
            unsigned long long value = 0;
            for (char c : text.substr(pos, end - pos)) {
                if (c < '0' || c > '9')
                    return false;
                value = value * 10 + static_cast<unsigned long long>(c - '0');
            }
            if (field == 22) {
                fields.start = value;
                if (!have_parent)
                    return false;
                out = fields;
                return true;
            }
            fields.parent = static_cast<int>(value);
            have_parent = true;
        }
        pos = end;
    }
    return false;
}

inline std::optional<ProcessEntry> parse_process_stat(std::string_view text)
{
    StatFields fields;
    if (!parse_stat_fields(text, fields))
        return std::nullopt;
    return ProcessEntry{fields.pid, fields.parent, std::string(fields.name), fields.start};
}

// The helpers the web engine starts from the program itself: its web, network
// and GPU processes, the sandbox that wraps them and the sandbox's bus proxy.
inline bool is_engine_helper(std::string_view name)
{
    return name.starts_with(engine::helper_name_prefix) || name == engine::sandbox_tool_name ||
           name == engine::sandbox_bus_proxy_name;
}

// The engine's helpers among the program's children, and every descendant of
// theirs, in any order. Whatever else the program started (a browser the
// desktop's open action launched) is the user's and goes on, with all it started.
inline std::vector<ProcessEntry> engine_processes(const std::vector<ProcessEntry>& table, int program)
{
    std::unordered_map<int, std::vector<const ProcessEntry*>> children;
    for (const ProcessEntry& entry : table)
        if (entry.pid != entry.parent)
            children[entry.parent].push_back(&entry);
    std::vector<const ProcessEntry*> todo;
    for (const ProcessEntry* child : children[program])
        if (is_engine_helper(child->name))
            todo.push_back(child);
    std::vector<ProcessEntry> found;
    std::unordered_map<int, bool> seen{{program, true}};
    while (!todo.empty()) {
        const ProcessEntry* entry = todo.back();
        todo.pop_back();
        if (seen[entry->pid])
            continue;
        seen[entry->pid] = true;
        found.push_back(*entry);
        for (const ProcessEntry* child : children[entry->pid])
            todo.push_back(child);
    }
    return found;
}

} // namespace quendal::platform
