// Which main documents a view refuses for their size.
#include "platform/rules/document_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// One document as the server announces it. A length of 0 stands for no announced length and is let
// through.
struct SizeCase {
    std::string mime;
    std::uint64_t length;
    bool refused;
};

TEST(DocumentLimit, RefusesHugeDocumentsButNotMedia)
{
    // Unsigned 64-bit, because 2 GiB is 2147483648, one more than a 32-bit int holds. The rows
    // around document_limit_bytes show that the limit itself is still accepted.
    const std::uint64_t gib2 = 2ULL << 30;
    const std::vector<SizeCase> cases = {
        {"text/html", 0, false},                      // not announced
        {"text/html", 40'000, false},
        {"text/html", document_limit_bytes, false},
        {"text/html", document_limit_bytes + 1, true},
        {"text/html", gib2, true},
        {"text/plain", gib2, true},
        {"application/xhtml+xml", gib2, true},
        {"image/svg+xml", gib2, true},
        {"video/mp4", gib2, false},
        {"audio/ogg", gib2, false},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(document_too_large(c.mime, c.length), c.refused) << c.mime << " of " << c.length << " bytes";
}

} // namespace
} // namespace quendal::platform
