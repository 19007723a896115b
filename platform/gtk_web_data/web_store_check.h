// Asking SQLite whether a website-data store is sound, without writing to the store or its companions.
#pragma once

#include "platform/rules/web_data_rules.h"

#include <string>

namespace quendal::gtk {

struct StoreVerdict {
    platform::StoreState state = platform::StoreState::Sound;
    // What SQLite or the system said, in one line, for the report; empty for a sound store.
    std::string why;
};

// Runs SQLite's quick check on the store at `path`: on the file itself, opened read-only, when that writes
// nothing, or else on a private copy of it and its logs. A missing or empty file is sound, as the engine makes
// a fresh database in it; anything but a plain file is damaged, as the engine could not keep its data there.
StoreVerdict check_store(const std::string& path);

} // namespace quendal::gtk
