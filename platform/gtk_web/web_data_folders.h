// Readying the website-data folders before the engine's first process: every one the engine needs is usable.
#pragma once

#include <string>
#include <vector>

namespace quendal::gtk {

// Where the engine keeps website data for this run, and what the user is told about it.
struct WebsiteDataPlace {
    // Both empty when the data is kept in memory for this run only and nothing is written.
    std::string data;
    std::string cache;
    // One line for the window, in the program's language; empty when there is nothing to tell.
    std::string notice;
    // One line for standard error per thing that went wrong, in the order found.
    std::vector<std::string> reports;
};

// Checks every folder the engine and its sandbox will use under `data` and `cache`, writing nothing until all
// of them can be used; then makes the two folders. Anything in the way means the data is kept in memory for
// this run. Nothing is printed: the caller says the reports.
WebsiteDataPlace prepare_website_data(const std::string& data, const std::string& cache);

} // namespace quendal::gtk
