// The links page: click handlers, the address handed to the desktop, and the picture.
#include "ui/links_page.h"

#include "app/shell.h"
#include "fake_platform.h"
#include "test_windows.h"
#include "ui/resources.h"
#include "ui/start_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quendal::ui {
namespace {

using testing::FakePlatform;
using testing::RecordingSink;
namespace mini = testing::mini;

// Follows a link button from its record to the address the desktop is asked to open, and the
// page's picture from PNG bytes to pixels in a box. A click travels from widget to listener to
// shell to handler, and the tests enter that path at several points: at the widget, at the shell,
// and at a handler resolved by hand. The fake platform records what was opened and which widgets
// were made, and the tests compare that with the program's own description. The picture is decoded
// into memory that the caller supplies, so its tests vary the size, the stride and the bytes, then
// check what the window does when the header cannot be read.
const WindowDescription& program() { return program_windows()[0]; }

// Several tests walk this list and compare the opened addresses in the same order, so both sides
// must be built from it.
constexpr ControlNumber button_numbers[] = {0x16010005, 0x16010008, 0x1601000A, 0x1601000C, 0x16010010};
constexpr ControlNumber picture_1 = 0x1601000F;

// Read from the table itself and not through button_options() or a handler, so the expected value
// does not depend on the code being checked. The number must belong to a button, or std::get
// throws.
std::string address_in_description(ControlNumber button)
{
    return std::string(std::get<ButtonSettings>(find_control(program(), button)->settings).address);
}

class LinkButtons : public ::testing::Test {
protected:
    // Declared before the shell because the shell is constructed from it; members are built in
    // this order and destroyed in reverse.
    FakePlatform fake;
    Shell shell{fake, program_definition()};

    // A fatal failure here keeps the test body from running on a shell that did not start.
    void SetUp() override { ASSERT_EQ(shell.start(), 0); }

    // Starts at the shell, without a widget or its listener, and hands back the shell's answer so
    // that a test can see whether a handler ran.
    Answer raise_click(ControlNumber button)
    {
        return shell.raise_event({start_window_number, button, button_event::clicked, {}});
    }
};

TEST_F(LinkButtons, EachClickOpensItsOwnAddressOnceAndUnchanged)
{
    for (ControlNumber button : button_numbers) {
        SCOPED_TRACE(testing::hex(button));
        // Emptied for each button, so the comparison below sees this click alone and would notice
        // a second opening.
        fake.opened.clear();
        const Answer answer = raise_click(button);
        EXPECT_TRUE(answer.handler_ran);
        // A handler ran but returned no value; the two are separate facts in the answer.
        EXPECT_FALSE(answer.value);
        EXPECT_EQ(fake.opened, (std::vector<std::string>{address_in_description(button)}));
    }
}

// Opening the same address twice in a row is not folded into one.
TEST_F(LinkButtons, TwoClicksOpenTwice)
{
    raise_click(button_numbers[1]);
    raise_click(button_numbers[1]);
    EXPECT_EQ(fake.opened, (std::vector<std::string>(2, address_in_description(button_numbers[1]))));
}

// The whole route: the fake widget tells its listener, the listener raises the event and the shell
// finds the handler. The addresses must come in click order, with none lost or doubled.
TEST_F(LinkButtons, ClickFromTheButtonWidgetReachesTheHandler)
{
    fake.user_selects_page(3);
    for (ControlNumber button : button_numbers)
        fake.click(button);
    std::vector<std::string> expected;
    for (ControlNumber button : button_numbers)
        expected.push_back(address_in_description(button));
    EXPECT_EQ(fake.opened, expected);
}

TEST_F(LinkButtons, FocusChangesAndHeldClicksOpenNothing)
{
    fake.user_selects_page(3);
    for (ControlNumber button : button_numbers) {
        // Calls the listener as a widget would. Focus changes are events of the same control as a
        // click, so the handler must be chosen by event index as well as by control.
        fake.widget(button).button_listener->on_focus_changed(true);
        fake.widget(button).button_listener->on_focus_changed(false);
    }
    // The check comes after the release on purpose: a click that arrives while events are held is
    // dropped, and one that was merely queued would open its address on release and fail here.
    shell.hold_events();
    fake.click(button_numbers[0]);
    shell.release_events();
    EXPECT_TRUE(fake.opened.empty());
}

TEST(ResolveHandler, ClickHandlerOpensTheAddressOfItsRecord)
{
    FakePlatform fake;
    const ControlRecord* b = find_control(mini::window(), mini::button_b);
    // The address comes from the record and not from the id: ClickButton1 together with the record
    // of button_b opens the address of button_b.
    const Handler handler = resolve_handler(HandlerId::ClickButton1, b, fake);
    ASSERT_TRUE(handler);
    EXPECT_TRUE(fake.opened.empty()) << "resolving opens nothing";
    // The empty argument list is enough, since the handler already has what it needs from
    // resolving.
    EXPECT_EQ(handler({}), std::nullopt);
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"www.b.example.net"}));
}

// An empty Handler is the way of saying that there is nothing to run, both for ids unknown here
// and for a click id whose record is not a button. Callers can test it like a bool before calling.
TEST(ResolveHandler, UnknownIdsAndNonButtonsResolveToNothing)
{
    FakePlatform fake;
    const ControlRecord* button = find_control(mini::window(), mini::button_a);
    const ControlRecord* label = find_control(mini::window(), mini::label);
    EXPECT_FALSE(resolve_handler(HandlerId::None, button, fake));
    EXPECT_FALSE(resolve_handler(testing::test_handler(0), button, fake));
    EXPECT_FALSE(resolve_handler(testing::test_handler(1), button, fake));
    for (HandlerId id : {HandlerId::ClickButton1, HandlerId::ClickButton5})
        EXPECT_FALSE(resolve_handler(id, label, fake)) << "a label has no address";
}

TEST(ButtonEvents, RaisesClickAndFocusEventsOfItsControl)
{
    RecordingSink sink;
    ButtonEvents listener(sink, 0x52010001, 0x16010010);
    listener.on_clicked();
    listener.on_focus_changed(true);
    listener.on_focus_changed(false);
    ASSERT_EQ(sink.events.size(), 3u);
    const EventIndex expected[] = {button_event::clicked, button_event::focus_gained, button_event::focus_lost};
    // The expected indices stand in the order of the calls above. The window and control are the
    // ones given to the constructor, which the individual reports do not carry.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.events[i].window, 0x52010001u);
        EXPECT_EQ(sink.events[i].control, 0x16010010u);
        EXPECT_EQ(sink.events[i].index, expected[i]);
    }
    // Pins the numbers themselves; the loop above would still pass if the two constants changed.
    EXPECT_EQ(button_event::focus_gained, -7);
    EXPECT_EQ(button_event::focus_lost, -8);
}

TEST(OpenAddress, HandsTheTextOverAsGiven)
{
    FakePlatform fake;
    std::string address = "www.b.example.net";
    open_address(fake, address);
    // Overwrites the text with the same number of characters, so the string keeps its buffer. A
    // record that merely pointed at the caller's memory would now read as x's.
    address.assign(address.size(), 'x');
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"www.b.example.net"}));
}

// --- the picture ---

// The picture as the window reads it: native words in rows `stride_words` apart,
// the words between rows left as they were (the sentinel).
constexpr std::uint32_t sentinel = 0x5A5A5A5A;
// Empty when the picture has no readable size or when decoding fails, which lets callers test both
// with one comparison. The stride is in words here and in bytes for decode(): 3 words become 12
// bytes, and two rows then need 24.
std::optional<std::vector<std::uint32_t>> words_of(const platform::PictureSource& picture, std::size_t stride_words)
{
    const auto size = picture.size();
    if (!size)
        return std::nullopt;
    // Filled with the sentinel first, so a word that decoding did not write can be told from a
    // pixel.
    std::vector<std::uint32_t> words(stride_words * static_cast<std::size_t>(size->height), sentinel);
    // The decoder takes bytes, the window reads words. Viewing the word vector as bytes keeps the
    // memory aligned for words.
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(words.data()), words.size() * 4);
    if (!picture.decode(bytes, stride_words * 4))
        return std::nullopt;
    return words;
}

TEST(PngPicture, BuiltInPictureIs684By344Opaque)
{
    const PngPicture picture(resource_bytes(ResourceId::LinksPicture));
    ASSERT_EQ(picture.size(), (platform::Size{684, 344}));
    const auto words = words_of(picture, 684);
    ASSERT_TRUE(words);
    bool opaque = true;
    std::set<std::uint32_t> colours;
    for (std::uint32_t word : *words) {
        // The top byte of a word is alpha; a single pixel below 0xFF turns the flag off for good.
        opaque = opaque && (word >> 24) == 0xFF;
        // Alpha is masked off, so that just the colour counts and a change in opacity cannot pass
        // for a second colour.
        colours.insert(word & 0xFFFFFF);
    }
    EXPECT_TRUE(opaque) << "an RGB picture decodes with full alpha";
    EXPECT_GT(colours.size(), 2u) << "a drawing, not a blank";
}

// Two rows of two pixels, RGB 11 22 33, 44 55 66 / 77 88 99, AA BB CC.
constexpr unsigned char four_pixels_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00,
    0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x10, 0x54, 0x32, 0x76, 0x09, 0x4d, 0x63, 0x28, 0xef, 0x98,
    0xb9, 0x6a, 0xf7, 0x19, 0x00, 0x19, 0x9f, 0x05, 0x2f, 0x2f, 0xaa, 0x0e, 0xf1, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(PngPicture, PixelsComeAsNativeWordsInRowsOfTheGivenStride)
{
    const PngPicture picture(four_pixels_png);
    ASSERT_EQ(picture.size(), (platform::Size{2, 2}));
    // With a stride of two words the rows touch. With three, one word is left between them, and it
    // must still hold the sentinel.
    EXPECT_EQ(words_of(picture, 2), (std::vector<std::uint32_t>{0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}));
    // Padded rows, as the window's pixel memory has them: the padding stays untouched.
    EXPECT_EQ(words_of(picture, 3), (std::vector<std::uint32_t>{0xFF112233, 0xFF445566, sentinel, 0xFF778899,
                                                                 0xFFAABBCC, sentinel}));
}

TEST(PngPicture, MemoryThatCannotHoldThePictureIsLeftAlone)
{
    const PngPicture picture(four_pixels_png);
    // The picture is 2 by 2 at four bytes a pixel, so it needs a stride of at least 8 and 16 bytes
    // in all. The stride of 9 comes with 18 bytes, enough for both rows, so the stride alone is
    // the reason to refuse.
    struct Case {
        const char* what;
        std::size_t bytes;
        std::size_t stride;
    };
    for (const Case& c : {Case{"a row short", 8, 8}, Case{"a byte short", 15, 8}, Case{"rows narrower than a row", 16, 4},
                          Case{"a stride between words", 18, 9}, Case{"no memory", 0, 8}}) {
        // Eight bytes more than the decoder is told about, so a write beyond the end is seen as
        // well as one inside.
        std::vector<std::uint8_t> pixels(c.bytes + 8, 0x5A);
        EXPECT_FALSE(picture.decode(std::span(pixels).first(c.bytes), c.stride)) << c.what;
        // Every byte must still be 0x5A: the refusal has to come before the first pixel is
        // written, not halfway through.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x5A), static_cast<std::ptrdiff_t>(pixels.size())) << c.what;
    }
    std::vector<std::uint8_t> exact(16);
    EXPECT_TRUE(picture.decode(exact, 8)) << "the last row needs no padding";
}

TEST(PngPicture, UnreadableBytesGiveNothing)
{
    const auto built_in = resource_bytes(ResourceId::LinksPicture);
    // Fatal because the slices of 8 and 100 bytes taken from it below rely on this length.
    ASSERT_GT(built_in.size(), 1000u);
    const std::vector<unsigned char> garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', 0, 1, 2, 3};
    const std::vector<unsigned char> signature_only(built_in.begin(), built_in.begin() + 8);
    for (std::span<const unsigned char> bytes : {std::span<const unsigned char>(garbage), std::span<const unsigned char>(),
                                                 std::span<const unsigned char>(signature_only),
                                                 resource_bytes(ResourceId::None)}) {
        const PngPicture picture(bytes);
        EXPECT_FALSE(picture.size()) << bytes.size() << " bytes";
        // 64 bytes with a stride of 16 leave room for a small picture, so a refusal is not for
        // want of memory. decode() must cope with being called although size() gave nothing.
        std::vector<std::uint8_t> pixels(64);
        EXPECT_FALSE(picture.decode(pixels, 16)) << bytes.size() << " bytes";
    }

    // A header that reads well over data that does not: known only once decoded.
    const std::vector<unsigned char> truncated(built_in.begin(), built_in.begin() + 100);
    // The closing chunk of a PNG is 12 bytes long, so dropping 20 also bites into the chunk before
    // it.
    const std::vector<unsigned char> tiny_truncated(std::begin(four_pixels_png), std::end(four_pixels_png) - 20);
    std::vector<unsigned char> damaged(std::begin(four_pixels_png), std::end(four_pixels_png));
    damaged[50] ^= 0xFF; // inside the image data, so its check sum no longer fits
    // as_const makes the third pointer the same type as the other two, which the braced list needs
    // to deduce its element type.
    for (const std::vector<unsigned char>* bytes : {&truncated, &tiny_truncated, &std::as_const(damaged)}) {
        const PngPicture picture(*bytes);
        const auto size = picture.size();
        // A readable size is no promise that decoding works. The check is fatal because the size
        // is dereferenced on the next line.
        ASSERT_TRUE(size) << bytes->size() << " bytes";
        EXPECT_FALSE(words_of(picture, static_cast<std::size_t>(size->width))) << bytes->size() << " bytes";
    }
}

// --- what the platform is asked to make ---

TEST(ControlRequests, ButtonAndLabelFromTheirRecords)
{
    const ControlRecord& button_5 = *find_control(program(), 0x16010010);
    const platform::ButtonOptions b = button_options(button_5);
    EXPECT_EQ(b.tag, 0x16010010u);
    EXPECT_EQ(b.place, (platform::Rect{768, 72, 56, 32}));
    EXPECT_EQ(b.caption, std::get<ButtonSettings>(button_5.settings).caption);
    EXPECT_TRUE(b.enabled);
    // The button says where it goes: the address as the table stores it, scheme-less
    // entries included, so that what it shows is what a click hands over.
    for (const ControlRecord& record : program().controls) {
        // Controls of other kinds give a null pointer here and are skipped.
        const auto* settings = std::get_if<ButtonSettings>(&record.settings);
        if (!settings)
            continue;
        SCOPED_TRACE(record.name);
        EXPECT_EQ(button_options(record).address, settings->address);
        EXPECT_FALSE(button_options(record).address.empty());
    }
    // One address spelled out in full, so that the check does not rest entirely on comparing the
    // table with itself.
    EXPECT_EQ(button_options(*find_control(program(), 0x16010010)).address, "http://pan.example.net/s/1qZk7Hw3");

    const ControlRecord& label_1 = *find_control(program(), 0x1601000E);
    const platform::LabelOptions l = label_options(label_1);
    EXPECT_EQ(l.tag, 0x1601000Eu);
    EXPECT_EQ(l.place, (platform::Rect{720, 576, 152, 16}));
    EXPECT_EQ(l.text, std::get<LabelSettings>(label_1.settings).text);

    // The same shape as a program record, with the second of the three flags off; that flag is the
    // one that ends up as enabled.
    constexpr ControlRecord disabled{1, "b", ControlKind::Button, 0, 1, 2, 3, 4, true, false, true, 0, ButtonSettings{"x", ""}};
    EXPECT_FALSE(button_options(disabled).enabled);
}

TEST(PictureBox, ProgramPictureIsHandedOverReadable)
{
    FakePlatform fake;
    RecordingSink sink;
    auto window = StartWindow::build(fake, program(), sink);
    ASSERT_TRUE(window);
    const testing::FakeWidget& box = fake.widget(picture_1);
    ASSERT_TRUE(box.picture);
    EXPECT_EQ(box.picture->size(), (platform::Size{684, 344}));
    // Comparing pixel by pixel shows that the box received the built-in picture itself and not
    // merely one of the same size.
    EXPECT_EQ(words_of(*box.picture, 684), words_of(PngPicture(resource_bytes(ResourceId::LinksPicture)), 684));
    EXPECT_EQ(box.description, std::get<PictureSettings>(find_control(program(), picture_1)->settings).description);
    // The box is larger than the picture, 840 by 424 against 684 by 344, and keeps the place from
    // its record instead of shrinking to fit.
    EXPECT_EQ(box.place, (platform::Rect{16, 136, 840, 424}));
}

TEST(PictureBox, UndecodablePictureLeavesTheBoxEmptyAndTheWindowBuilt)
{
    FakePlatform fake;
    RecordingSink sink;
    auto window = StartWindow::build(fake, mini::window(), sink);
    ASSERT_TRUE(window);
    const testing::FakeWidget& box = fake.widget(mini::picture);
    EXPECT_TRUE(box.alive);
    EXPECT_FALSE(box.picture) << "a picture whose header cannot be read is not handed over";
    // The description is set even without a picture, so the box still has words to offer.
    EXPECT_EQ(box.description, "坏图");
    // Each widget that was made is still alive, so the failed picture did not make the build back
    // out of anything.
    EXPECT_EQ(fake.live_widgets(), fake.widgets.size());
    window->show();
    fake.user_selects_page(3);
    // The empty box still follows the page selection like other controls.
    EXPECT_TRUE(window->is_shown(mini::picture));
}

TEST(PictureBox, UndecodablePictureDoesNotStopTheShell)
{
    testing::TestProgram program{{mini::window()}};
    FakePlatform fake;
    Shell shell(fake, program.definition());
    EXPECT_EQ(shell.start(), 0);
    // A bad picture is not reported to the user as an error either; starting succeeds with 0 and
    // the window stays.
    EXPECT_FALSE(fake.error_text);
    EXPECT_TRUE(shell.any_window_alive());
}

} // namespace
} // namespace quendal::ui
