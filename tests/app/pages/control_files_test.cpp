// The command list on the commands page of the default skin: filtering by word starts, the keys
// that wrap and take back the filter, the reload on a new list, and what one cell paints.
#include "app/pages/control_files.h"

#include "tests/app/document/document_fixture.h"
#include "tests/platform/bmp_builder.h"
#include "tests/ui/draw/paint_fixture.h"

#include "ui/controls/control_panel.h"
#include "ui/forms/form.h"

#include <gtest/gtest.h>

namespace {

// Sends characters, keys and events to the list and checks the filter, the rows and the current
// command that result. The list's rows are indexes into the Document's available commands, so the
// tests change that vector directly and then pass EVENT_COMMANDS_CHANGED to the list by hand; the
// event also clears the filter. A second fixture, built on the first, paints single cells into a
// buffer and compares them pixel by pixel with the expected picture painted alone.
class CommandList : public app_test::DocumentTest {
protected:
    // The commands are in place before the list is built, so it starts with all four rows and
    // needs no event.
    void SetUp() override {
        DocumentTest::SetUp();
        Document& d = make_document();
        ASSERT_TRUE(app_test::load_default_skin(root_, d.properties));
        // The names cover the cases of the word search: "John Smith" has "jo" at its start,
        // "Mary-Jo" has it after a hyphen, and "Bojo" has it only inside a word and must not
        // match.
        d.available = {Command(TYPE_CONTACT, u"Alice", u"alice", 1),
                       Command(TYPE_CONTACT, u"Bojo", u"bojo", 2),
                       Command(TYPE_CONTACT, u"John Smith", u"john", 3),
                       Command(TYPE_CONTACT, u"Mary-Jo", u"mary", 4)};
        form_ = std::make_unique<ui::Form>(nullptr, &d.properties, u"FormMain", nullptr);
        panel_ = std::make_unique<ui::ControlPanel>(form_.get(), u"panelCommands", 0);
        list_ = std::make_unique<ControlFiles>(panel_->container(), u"listCommands", 0);
    }
    // The list sits in the panel's container and the panel on the form, so they go in the reverse
    // order of their making, before the document whose properties they use.
    void TearDown() override {
        list_.reset();
        panel_.reset();
        form_.reset();
        DocumentTest::TearDown();
    }
    // Turns the indexes into names, in row order. With the filter "jo" the indexes 2 and 3 give
    // "John Smith" and "Mary-Jo".
    std::vector<std::u16string> shown_names() {
        std::vector<std::u16string> names;
        for (std::int32_t index : list_->shown())
            names.push_back(Document::instance()->available[std::size_t(index)].name);
        return names;
    }
    // Sends one character at a time, as keys arrive. The list must report each as handled, even
    // one it drops, or the character would go on to another control.
    void type(const std::u16string& text) {
        for (char16_t c : text)
            EXPECT_TRUE(list_->on_char(std::u16string(1, c)));
    }

    std::unique_ptr<ui::Form> form_;
    std::unique_ptr<ui::ControlPanel> panel_;
    std::unique_ptr<ControlFiles> list_;
};

using Names = std::vector<std::u16string>;

TEST_F(CommandList, TypingKeepsNamesWithAWordStartingWithTheFilterAndDropsCharactersMatchingNone) {
    const struct {
        const char16_t* typed;
        const char16_t* filter;
        Names shown;
    } cases[] = {
        {u"", u"", {u"Alice", u"Bojo", u"John Smith", u"Mary-Jo"}},
        {u"JO", u"jo", {u"John Smith", u"Mary-Jo"}},
        {u"joz", u"jo", {u"John Smith", u"Mary-Jo"}},
        {u"john smith", u"john smith", {u"John Smith"}},
        {u"q", u"", {u"Alice", u"Bojo", u"John Smith", u"Mary-Jo"}},
    };
    // The event at the top of each pass clears the filter left by the case before. "JO" shows that
    // the filter is kept in lower case, "joz" that only the failing character is dropped, and
    // "john smith" that a filter may run across a space. It needs a variable because on_event
    // takes a reference it may change.
    for (const auto& c : cases) {
        std::int32_t event = EVENT_COMMANDS_CHANGED;
        list_->on_event(event);
        type(c.typed);
        EXPECT_EQ(list_->filter(), c.filter);
        EXPECT_EQ(shown_names(), c.shown);
        EXPECT_EQ(list_->current_row(), 0);
    }
}

TEST_F(CommandList, BackspaceTakesBackOneCharacterAndKeepsTheCurrentCommand) {
    // With no filter there is nothing to take back, so the key is reported as unhandled and is
    // free for others.
    EXPECT_FALSE(list_->on_key_down(ui::KEY_BACKSPACE));
    type(u"jo");
    // In the filtered list row 1 is Mary-Jo. Once the filter is gone she is in row 3, so the list
    // has to follow the command and not the row number.
    list_->set_current(1);
    ASSERT_EQ(list_->current_command().name, u"Mary-Jo");
    EXPECT_TRUE(list_->on_key_down(ui::KEY_BACKSPACE));
    EXPECT_EQ(list_->filter(), u"j");
    EXPECT_EQ(list_->current_command().name, u"Mary-Jo");
    EXPECT_TRUE(list_->on_key_down(ui::KEY_BACKSPACE));
    EXPECT_EQ(shown_names().size(), 4u);
    EXPECT_EQ(list_->current_command().name, u"Mary-Jo");
    EXPECT_FALSE(list_->on_key_down(ui::KEY_BACKSPACE));
}

TEST_F(CommandList, UpAndDownWrapAtTheEndsAndANewListClearsTheFilter) {
    // With four commands, up from row 0 gives row 3, and down from row 3 gives row 0.
    EXPECT_TRUE(list_->on_key_down(ui::KEY_UP));
    EXPECT_EQ(list_->current_row(), 3);
    EXPECT_TRUE(list_->on_key_down(ui::KEY_DOWN));
    EXPECT_EQ(list_->current_row(), 0);
    list_->on_key_down(ui::KEY_DOWN);
    EXPECT_EQ(list_->current_row(), 1);

    type(u"mary");
    // Removes Mary-Jo, the one command the filter still shows. Keeping the filter would leave the
    // list empty, so the event clears it and starts again at row 0.
    Document::instance()->available.pop_back();
    std::int32_t event = EVENT_COMMANDS_CHANGED;
    list_->on_event(event);
    EXPECT_EQ(list_->filter(), u"");
    EXPECT_EQ(shown_names(), (Names{u"Alice", u"Bojo", u"John Smith"}));
    EXPECT_EQ(list_->current_row(), 0);
}

TEST_F(CommandList, AnyRowBeyondTheCommandsGivesTheEmptyCommand) {
    // Four commands have rows 0 to 3, so -1 and 4 are the nearest values outside on each side.
    for (int row : {-1, 4, 40}) {
        list_->set_current(row);
        EXPECT_TRUE(list_->current_command().link.empty()) << row;
    }
    // The list shrank without the Document telling it.
    list_->set_current(3);
    // The list still holds index 3 while the vector now has two elements. The lookup must
    // therefore check against the vector's present size and not trust the row.
    Document::instance()->available.resize(2);
    EXPECT_TRUE(list_->current_command().link.empty());
}

// One cell painted into a buffer over black, and the pictures it should show painted alone.
class CommandCell : public CommandList {
protected:
    // Makes the given command the only one, so it is in row 0. The event has to come before the
    // typing, since it clears the filter. The two false arguments ask for the plain state, the
    // same one alone() uses for its background.
    std::vector<std::string> cell(int column, const Command& command, const std::u16string& typed) {
        Document::instance()->available = {command};
        std::int32_t event = EVENT_COMMANDS_CHANGED;
        list_->on_event(event);
        type(typed);
        paint_test::BackBuffer buffer(kWidth, kHeight);
        ui::Canvas canvas(buffer.dc(), {0, 0}, {kWidth, kHeight});
        list_->paint_cell(column, 0, canvas, {0, 0}, {kWidth, kHeight}, false, false);
        return pixels(buffer);
    }
    // Builds the expected cell: first the background of a plain item, then the picture at its own
    // size. The tests pass "None" to get the background by itself.
    std::vector<std::string> alone(const std::u16string& picture, ui::Point at) {
        paint_test::BackBuffer buffer(kWidth, kHeight);
        ui::Canvas canvas(buffer.dc(), {0, 0}, {kWidth, kHeight});
        list_->item_style(false, false).picture.paint(canvas, {0, 0}, {kWidth, kHeight});
        const ui::PictureRef p = list_->get_picture(picture, ui::PictureRef());
        p.paint(canvas, at, p.size());
        return pixels(buffer);
    }
    // Gives one string of colour numbers for each line of pixels, so a failed comparison shows the
    // line, and a test can look at the top line alone.
    static std::vector<std::string> pixels(const paint_test::BackBuffer& buffer) {
        std::vector<std::string> rows;
        for (int y = 0; y < kHeight; ++y) {
            std::string row;
            for (int x = 0; x < kWidth; ++x)
                row += std::to_string(buffer.at(x, y)) + " ";
            rows.push_back(row);
        }
        return rows;
    }
    // Both buffers use this size, as the comparison would otherwise fail whatever was painted.
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 22;
};

TEST_F(CommandCell, TheTypeIconTheTrainedMarkAndTheMatchOverItsBackgroundPaint) {
    // Read from the skin and scaled, so the test still holds when the skin moves its icons.
    const int indent = list_->get_scaled_int(u"IconIndent", 0);
    EXPECT_EQ(cell(0, Command(TYPE_MAGIC, u"Hey", u"magic commands/word", 0), u""),
              alone(u"IconMagic", {indent, indent}));
    // The type is an application, but the link starts with "system commands/", and that decides
    // the icon.
    EXPECT_EQ(cell(0, Command(TYPE_APPLICATION, u"Today", u"system commands/today", 0), u""),
              alone(u"IconSystem", {indent, indent}));
    Command trained(TYPE_CONTACT, u"Bob", u"bob", 0);
    // A voice name is what makes a command count as trained; without it the same cell stays bare.
    trained.voice = u"bob";
    const int mark = list_->get_picture(u"IconAssigned", ui::PictureRef()).size().y;
    // The mark is centred by height: one 16 pixels high would start at (22 - 16) / 2 = 3.
    EXPECT_EQ(cell(2, trained, u""), alone(u"IconAssigned", {0, (kHeight - mark) / 2}));
    EXPECT_EQ(cell(2, Command(TYPE_CONTACT, u"Bob", u"bob", 0), u""), alone(u"None", {0, 0}));

    // The top line carries no text: the matched part's background shows there alone.
    const std::vector<std::string> name = cell(1, Command(TYPE_CONTACT, u"Mary Jo", u"m", 0), u"j");
    const std::vector<std::string> plain = alone(u"None", {0, 0});
    EXPECT_NE(name[0], plain[0]);
    // Compares eight characters, not eight pixels: that is four pixels of colour 0 but less than
    // one whole entry of 16777215. The match is "J" in the second word, so the left edge must stay
    // plain.
    EXPECT_EQ(name[0].substr(0, 8), plain[0].substr(0, 8));
}

TEST_F(CommandCell, AnApplicationShowsItsTargetsShellIconAndNothingWhenThereIsNone) {
    // The icon is looked up for a file that exists, so the target is written first. Its content
    // only has to begin like a program.
    app_test::write_host_file(host_path(u"%app_path%/tool.exe"), "MZ");
    // A plain red picture, so that it stands out from the item's background once painted.
    const std::vector<std::uint8_t> red =
        picture_files::bmp24(2, 2, [](int, int) { return 0xFF0000u; });
    app_test::write_host_file(root_.host_path("/Windows/Icons/program.bmp"),
                              std::string(red.begin(), red.end()));
    const std::vector<std::string> program =
        cell(0, Command(TYPE_APPLICATION, u"Tool", u"%app_path%/tool.exe", 0), u"");
    // Only asks that something was painted, as the icon's place and scaling are not the point
    // here. The missing target below must leave the background untouched.
    EXPECT_NE(program, alone(u"None", {0, 0}));
    EXPECT_EQ(cell(0, Command(TYPE_APPLICATION, u"Gone", u"%app_path%/gone.exe", 0), u""),
              alone(u"None", {0, 0}));
}

} // namespace
