#pragma once
// Lists and scroll bars on the control tests' form: a skin with a vertical and a horizontal bar
// of coloured parts, a list node "lst", a concrete list whose rows and column widths the test
// sets, and the process's scheduler for the list's hold timer.
#include "foundation/active.h"
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/lists/control_grid_list.h"
#include "ui/controls/lists/list_index_model.h"

#include <memory>
#include <vector>

namespace controls_test {

// Rows, column widths and header height as the test sets them; each cell painted with the picture
// of its item style; the row clicks and holds it raises kept.
class TestList : public ui::ControlGridList, public ui::ListIndexModel {
public:
    TestList(ControlContainer* parent, int rows, std::vector<int> widths = {-1})
        : ControlGridList(parent, u"lst", 0), row_count(rows), widths(std::move(widths)) {
        refresh();
    }

    int rows() override { return row_count; }
    int columns() override { return int(widths.size()); }
    int column_width(int column) override { return widths[std::size_t(column)]; }
    int header_height() override { return header; }
    void paint_cell(int, int, ui::Canvas& canvas, Point position, Point size, bool is_current,
                    bool is_highlighted) override {
        item_style(is_current, is_highlighted).picture.paint(canvas, position, size);
    }
    void on_row_click(const ui::GridCellEvent& cell) override {
        clicks.push_back(cell);
        ControlGridList::on_row_click(cell);
    }
    void on_row_hold(const ui::GridCellEvent& cell) override {
        holds.push_back(cell);
        ControlGridList::on_row_hold(cell);
    }

    int row_count;
    std::vector<int> widths;
    int header = 0;
    std::vector<ui::GridCellEvent> clicks;
    std::vector<ui::GridCellEvent> holds;
};

class ListFixture : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Lists");
        source.pictures = {u"red",  u"green",   u"blue",  u"yellow",
                           u"cyan", u"magenta", u"white", u"yellow_v"};
        for (auto [name, letter] :
             {std::pair{"red", "R"}, std::pair{"green", "G"}, std::pair{"blue", "B"},
              std::pair{"cyan", "C"}, std::pair{"magenta", "M"}, std::pair{"white", "W"}})
            root.write_picture("\\skins\\default\\" + std::string(name) + ".bmp", {letter});
        root.write_picture("\\skins\\default\\yellow.bmp", {"YYYYYYYY"});
        root.write_picture("\\skins\\default\\yellow_v.bmp",
                           {"Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y"});
        // Arrows red and green, spaces blue, the thumbs yellow with fixed ends 4 + 4 long.
        for (auto [bar, vertical, min, max, thumb] :
             {std::tuple{u"VBar", 1, u"Up", u"Down", u"VThumb"},
              std::tuple{u"HBar", 0, u"Left", u"Right", u"HThumb"}}) {
            skin_tools::Element e = element(bar);
            e.integers = {{u"Vertical", vertical}, {u"MinButtonSize", 10}, {u"MaxButtonSize", 10}};
            e.strings = {{u"KindMin", min},
                         {u"KindMax", max},
                         {u"KindSpace", u"Space"},
                         {u"KindTrack", thumb}};
            source.globals.push_back(e);
            source.globals.push_back(part(min, stretched(u"Normal", u"red")));
            source.globals.push_back(part(max, stretched(u"Normal", u"green")));
        }
        source.globals.push_back(part(u"Space", stretched(u"Normal", u"blue")));
        source.globals.push_back(part(u"VThumb", thumb_picture(true)));
        source.globals.push_back(part(u"HThumb", thumb_picture(false)));
    }

    void TearDown() override {
        ControlFixture::TearDown();
        scheduler_.reset();
    }

    // How many journal lines since the last take hold `event` ("changed", "scroll").
    int taken(const std::string& event) {
        int count = 0;
        const std::string lines = journal.take(), word = "." + event + " ";
        for (std::size_t at = lines.find(word); at != std::string::npos;
             at = lines.find(word, at + 1))
            ++count;
        return count;
    }

    // The node "lst" of FormTest: bars 10 thick; the test adds what else it needs.
    skin_tools::Element& list_node(Point position, Point size, int item_height) {
        skin_tools::Element& e = add(placed(u"lst", position, size));
        e.integers = {{u"ItemHeight", item_height}, {u"ScrollWidth", 10}};
        e.strings = {{u"KindScroll", u"VBar"}, {u"KindHScroll", u"HBar"}};
        return e;
    }

    static skin_tools::Element part(const std::u16string& name,
                                    const skin_tools::PictureProperty& normal) {
        skin_tools::Element e = element(name);
        e.pictures = {normal};
        return e;
    }

    // The 8-pixel yellow picture with its ends 4 long fixed, along the bar.
    static skin_tools::PictureProperty thumb_picture(bool vertical) {
        skin_tools::PictureProperty p = stretched(u"Normal", vertical ? u"yellow_v" : u"yellow");
        const std::uint16_t along_x[8] = {0, 0, 4, 0, 4, 1, 8, 1};
        const std::uint16_t along_y[8] = {0, 0, 0, 4, 1, 4, 1, 8};
        std::copy_n(vertical ? along_y : along_x, 8, p.points);
        return p;
    }

private:
    std::unique_ptr<os::CActiveScheduler> scheduler_;
};

} // namespace controls_test
