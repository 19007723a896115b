// When the engine's network process holds too much memory, and what each view does once it is ended.
#pragma once

#include "platform/rules/engine_facts.h"
#include "platform/rules/process_tree.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quendal::platform {

// The network process holds what a page has not taken in yet. The pages a view
// shows need a few hundred megabytes of it at most; a gigabyte is a document
// that comes faster than its page can take it in, and has no end announced that
// the view could refuse. Half a web process's limit, as it serves every view.
inline constexpr std::uint64_t network_limit_bytes = 1024ULL * 1024 * 1024;

// A look is two small reads. Past half the limit they come often: a document
// over a fast link adds hundreds of megabytes a second.
inline constexpr unsigned network_look_ms = 1000;
inline constexpr unsigned network_close_look_ms = 100;

inline unsigned next_network_look_ms(std::uint64_t resident_bytes)
{
    return resident_bytes > network_limit_bytes / 2 ? network_close_look_ms : network_look_ms;
}

inline bool network_process_too_large(std::uint64_t resident_bytes)
{
    return resident_bytes > network_limit_bytes;
}

// The resident size, in pages, from a /proc/PID/statm line (its second field);
// nothing for text that is not such a line.
inline std::optional<std::uint64_t> statm_resident_pages(std::string_view text)
{
    std::uint64_t fields[2] = {0, 0};
    std::size_t pos = 0;
    for (std::uint64_t& field : fields) {
        const std::size_t start = pos;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
            if (field > (UINT64_MAX - digit) / 10)
                return std::nullopt;
            field = field * 10 + digit;
        }
        if (pos == start || (pos < text.size() && text[pos] != ' ' && text[pos] != '\n'))
            return std::nullopt;
        ++pos;
    }
    return fields[1];
}

// The engine starts its network process from the program itself. One that has
// ended and waits to be reaped holds nothing, and its successor is the one to watch.
inline bool is_network_process(const StatFields& fields, int program)
{
    return fields.parent == program && fields.name == engine::network_process_name && fields.state != 'Z' &&
           fields.state != 'X';
}

// One view's side of an end of the network process. The engine gives no count
// of a document's bytes: what can have grown the process is a main document
// still arriving whose length was not announced (an announced one past the
// document limit is refused before it comes). That view shows why it stopped
// and is not loaded again, as each try would cost a gigabyte again. A view whose
// load was merely cut by the end loads its address again, once until the user
// acts: a load cut a second time is taken for the culprit after all.
class NetworkCuts {
public:
    enum class Verdict { Unaffected, Cut, Blamed };
    enum class AfterFailure { AsUsual, Reload, TooLarge };
    enum class Length { Announced, Unknown };

    void load_started()
    {
        m_document = Document::Asked;
        m_cut = false;
    }
    void committed(Length length) { m_document = length == Length::Announced ? Document::Bounded : Document::Coming; }
    // The whole main document is here; the page may still be loading the rest.
    void document_whole()
    {
        if (m_document == Document::Coming)
            m_document = Document::Bounded;
    }
    void load_finished()
    {
        m_document = Document::None;
        m_cut = false;
    }

    // The program has just ended the network process.
    Verdict network_ended()
    {
        m_cut = m_document == Document::Asked || m_document == Document::Bounded;
        if (m_document == Document::Coming)
            return Verdict::Blamed;
        return m_cut ? Verdict::Cut : Verdict::Unaffected;
    }
    AfterFailure load_failed()
    {
        if (!std::exchange(m_cut, false))
            return AfterFailure::AsUsual;
        return ++m_reloads <= reloads ? AfterFailure::Reload : AfterFailure::TooLarge;
    }
    void user_acted() { m_reloads = 0; }
    // A main document is arriving whose length nobody announced.
    bool document_coming() const { return m_document == Document::Coming; }

private:
    enum class Document {
        None,    // no load in flight
        Asked,   // asked for, nothing of it here yet
        Coming,  // arriving, of a length nobody announced
        Bounded, // arriving with its length announced, or whole
    };
    static constexpr int reloads = 1;
    Document m_document = Document::None;
    bool m_cut = false;
    int m_reloads = 0;
};

} // namespace quendal::platform
