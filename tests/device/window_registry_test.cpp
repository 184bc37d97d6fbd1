// The device's copy of the programs' windows, without a device process.
#include "device/server/window_registry.h"

#include "platform/window.h"

#include <gtest/gtest.h>

namespace device {
namespace {

namespace ww = platform::window_wire;

// A visible window of that class with the remaining fields at their defaults; tests change a copy
// where they need a hidden, disabled or topmost one.
ww::WireInfo info(const std::u16string& cls) {
    ww::WireInfo i;
    i.class_name = cls;
    i.visible = true;
    return i;
}

// It lies just above WM_USER (0x400), in the range of a program's own messages, so its parameters
// count as plain values.
constexpr std::uint32_t kMessage = 0x401;

// The upper bits name the space and the lower ones the window within it. The registry can thus
// tell from a handle alone which program may register it.
std::uint32_t handle(std::uint32_t space, std::uint32_t low) {
    return space << WindowRegistry::kSpaceShift | low;
}

// What a frame for a program says: its type and first fields.
struct Seen {
    PeerId peer;
    std::uint16_t type;
    std::uint32_t first;  // a result's call, or an event's kind
    std::uint32_t second; // a result's handled flag, or an event's window
};

// Decodes just enough of a frame for the checks. The type in the header decides the layout: a
// result starts with a 32-bit call number and an 8-bit flag.
Seen read(const Delivery& d) {
    platform::wire::Header h = platform::wire::read_header(d.frame.data());
    platform::wire::Reader r(d.frame.data() + platform::wire::kHeaderSize, h.size);
    if (h.type == ww::kMessageResult) {
        std::uint32_t call = r.u32();
        return Seen{d.peer, h.type, call, r.u8()};
    }
    // Any other type is read as an event, an 8-bit kind followed by a 32-bit window, so this must
    // be given only results and window events.
    std::uint32_t kind = r.u8();
    return Seen{d.peer, h.type, kind, r.u32()};
}

class WindowRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with two programs: peer 1 with process id 100 owns space a_, peer 2
        // with 200 owns space b_. Frames for them gather in out_, which tests clear between steps
        // to count only the new ones.
        a_ = registry_.join(1, 100).space;
        b_ = registry_.join(2, 200).space;
    }
    WindowRegistry registry_;
    std::uint32_t a_ = 0, b_ = 0;
    std::vector<Delivery> out_;
};

TEST_F(WindowRegistryTest, ProgramsGetDistinctSpacesAndRegisterOnlyInTheirOwn) {
    ASSERT_NE(a_, 0u);
    ASSERT_NE(b_, 0u);
    EXPECT_NE(a_, b_);
    registry_.add(1, handle(a_, 1), info(u"Mine"));
    registry_.add(1, handle(b_, 1), info(u"Forged")); // another program's space
    // A small number such as 5 has no space in its upper bits, that is space 0, which belongs to
    // no program.
    registry_.add(1, 5, info(u"NoSpace"));
    ASSERT_EQ(registry_.order(), std::vector<std::uint32_t>{handle(a_, 1)});
    EXPECT_EQ(registry_.find(handle(a_, 1))->pid, 100);
    // Nor may it change or remove another's window.
    registry_.add(2, handle(b_, 1), info(u"Theirs"));
    // Peer 1 names a window that exists but lies in the space of peer 2. Both calls must leave it
    // as it was.
    registry_.update(1, handle(b_, 1), info(u"Changed"));
    registry_.remove(1, handle(b_, 1), out_);
    ASSERT_NE(registry_.find(handle(b_, 1)), nullptr);
    EXPECT_EQ(registry_.find(handle(b_, 1))->info.class_name, u"Theirs");
}

TEST_F(WindowRegistryTest, SpacesOfProgramsThatWentAreReusedLast) {
    // A registry of its own, because SetUp() has already taken two spaces of the shared one and
    // the count below must start from none.
    WindowRegistry r;
    std::uint32_t first = r.join(10, 1).space;
    r.peer_gone(10, out_);
    // This takes kSpaces - 2 spaces, and the freed one makes kSpaces - 1, as space 0 is not given
    // out. Late reuse keeps an old handle from soon naming a window of another program.
    for (PeerId p = 11; p < 11 + WindowRegistry::kSpaces - 2; ++p)
        EXPECT_NE(r.join(p, 1).space, first) << p;
    EXPECT_EQ(r.join(1000, 1).space, first); // the only one left
    EXPECT_EQ(r.join(1001, 1).space, 0u);    // none left
}

TEST_F(WindowRegistryTest, WindowsBeyondAProgramsShareOrWithoutASpaceAreRefused) {
    const std::size_t most = WindowRegistry::kMaxWindowsPerProgram;
    for (std::uint32_t i = 1; i <= most; ++i)
        ASSERT_TRUE(registry_.add(1, handle(a_, i), info(u"Mine"))) << i;
    // The refused window must leave no trace, which the lookup after it checks.
    EXPECT_FALSE(registry_.add(1, handle(a_, most + 1), info(u"OneTooMany")));
    EXPECT_EQ(registry_.find(handle(a_, most + 1)), nullptr);
    // The share is each program's own, and one window gone makes room for one more.
    EXPECT_TRUE(registry_.add(2, handle(b_, 1), info(u"Theirs")));
    // Removing handle 1 makes room for a new handle above the limit: the share counts the windows
    // that exist, not the numbers used.
    registry_.remove(1, handle(a_, 1), out_);
    EXPECT_TRUE(registry_.add(1, handle(a_, most + 1), info(u"Room")));
    // A program that joined when no space was left, or never joined, has no windows here.
    EXPECT_FALSE(registry_.add(3, 5, info(u"NoSpace")));
    EXPECT_FALSE(registry_.add(1, handle(b_, 2), info(u"Forged")));
}

TEST_F(WindowRegistryTest, NewWindowsGoOnTopAndPlacingMovesThem) {
    const std::uint32_t w1 = handle(a_, 1), w2 = handle(a_, 2), w3 = handle(b_, 1);
    registry_.add(1, w1, info(u"1"));
    registry_.add(1, w2, info(u"2"));
    registry_.add(2, w3, info(u"3"));
    EXPECT_EQ(registry_.order(), (std::vector<std::uint32_t>{w3, w2, w1}));
    // The second argument works as in SetWindowPos: 0 is the top, 1 the bottom, and another value
    // is the window to be placed directly below.
    registry_.place(w3, 1);
    EXPECT_EQ(registry_.order(), (std::vector<std::uint32_t>{w2, w1, w3}));
    // From w2, w1, w3 the window w2 moves to just below w1, which gives w1, w2, w3.
    registry_.place(w2, w1);
    EXPECT_EQ(registry_.order(), (std::vector<std::uint32_t>{w1, w2, w3}));
    registry_.place(w3, 0);
    EXPECT_EQ(registry_.order(), (std::vector<std::uint32_t>{w3, w1, w2}));
}

TEST_F(WindowRegistryTest, ForegroundChangesTellTheOtherProgramsOnly) {
    const std::uint32_t mine = handle(a_, 1), mine2 = handle(a_, 2), theirs = handle(b_, 1);
    registry_.add(1, mine, info(u"1"));
    registry_.add(1, mine2, info(u"2"));
    registry_.add(2, theirs, info(u"3"));

    EXPECT_TRUE(registry_.set_foreground(1, mine, out_));
    EXPECT_TRUE(out_.empty()); // a program activating its own window does it itself
    // Coming to the foreground also raises the window: mine was at the bottom, as the first one
    // added.
    EXPECT_EQ(registry_.order().front(), mine);

    EXPECT_TRUE(registry_.set_foreground(1, theirs, out_));
    // Peer 1 asked, yet it is told as well, since its window lost the foreground to another
    // program's. The deactivation comes before the activation.
    ASSERT_EQ(out_.size(), 2u);
    Seen deactivate = read(out_[0]), activate = read(out_[1]);
    EXPECT_EQ(deactivate.peer, 1u);
    EXPECT_EQ(deactivate.first, std::uint32_t(ww::WindowEventKind::deactivate));
    EXPECT_EQ(deactivate.second, mine);
    EXPECT_EQ(activate.peer, 2u);
    EXPECT_EQ(activate.first, std::uint32_t(ww::WindowEventKind::activate));
    EXPECT_EQ(activate.second, theirs);
    out_.clear();

    // A failed request must neither change the foreground nor take the active window away from its
    // program.
    EXPECT_FALSE(registry_.set_foreground(1, handle(b_, 9), out_)); // unknown
    EXPECT_EQ(registry_.foreground(), theirs);
    registry_.peer_gone(2, out_);
    // The rest keeps its order. The steps were theirs, mine2, mine; then mine, theirs, mine2; then
    // theirs, mine, mine2; and without theirs, mine, mine2.
    EXPECT_EQ(registry_.order(), (std::vector<std::uint32_t>{mine, mine2}));
}

// A program that ends (or closes its last window) while in front hands the foreground to the
// window below it, which its program is told to activate; the desktop takes it only when no
// other window can, so the title in front always names the window drawn in front.
TEST_F(WindowRegistryTest, TheWindowBelowComesInFrontWhenTheProgramInFrontEnds) {
    const PeerId c = 3;
    const std::uint32_t space_c = registry_.join(c, 300).space;
    const std::uint32_t desktop = handle(a_, 1), strip = handle(a_, 2), page = handle(b_, 1),
                        hidden = handle(b_, 2), installer = handle(space_c, 1),
                        box = handle(space_c, 2);
    registry_.add(1, desktop, info(u"DesktopExplorerWindow"));
    ww::WireInfo topmost = info(u"HHTaskBar");
    topmost.ex_style = WS_EX_TOPMOST;
    registry_.add(1, strip, topmost);
    // The strip is topmost and thus above the page in the order. Naming it as the taskbar lets the
    // test check that it is not picked as the next window.
    registry_.set_taskbar(1, strip);
    registry_.add(2, page, info(u"Page"));
    ww::WireInfo unseen = info(u"Unseen");
    unseen.visible = false;
    registry_.add(2, hidden, unseen);
    registry_.add(c, installer, info(u"Installer"));
    registry_.add(c, box, info(u"Box"));
    registry_.set_foreground(c, box, out_);
    out_.clear();

    // Its own window is still shown, disabled under the box: the program brings it forward.
    ww::WireInfo disabled = info(u"Installer");
    disabled.enabled = false;
    registry_.update(c, installer, disabled);
    registry_.remove(c, box, out_);
    // While the program still has a shown window, the registry leaves the foreground empty and
    // sends nothing, so that it does not get ahead of the program's own choice.
    EXPECT_EQ(registry_.foreground(), 0u);
    EXPECT_TRUE(out_.empty());
    // The program now does its part: it enables the window again and brings it to the front by
    // itself.
    registry_.update(c, installer, info(u"Installer"));
    registry_.set_foreground(c, installer, out_);
    out_.clear();

    // With its last window gone, the program cannot choose any more. Below are the strip, the
    // hidden window, the page and the desktop, in this order.
    registry_.remove(c, installer, out_);
    EXPECT_EQ(registry_.foreground(), page) << "the hidden window and the strip are passed by";
    ASSERT_EQ(out_.size(), 1u);
    EXPECT_EQ(read(out_[0]).peer, 2u);
    // There is one frame only: the window that was in front no longer exists, so nobody is told of
    // a deactivation.
    EXPECT_EQ(read(out_[0]).first, std::uint32_t(ww::WindowEventKind::activate));
    EXPECT_EQ(read(out_[0]).second, page);
    out_.clear();

    registry_.peer_gone(2, out_);
    EXPECT_EQ(registry_.foreground(), desktop) << "nothing else is left";
    ASSERT_EQ(out_.size(), 1u);
    EXPECT_EQ(read(out_[0]).peer, 1u);
    out_.clear();
    // This program has no windows left, so its going must not disturb the foreground.
    registry_.peer_gone(c, out_);
    EXPECT_TRUE(out_.empty());
}

TEST_F(WindowRegistryTest, SendsAreAnsweredByTheTargetOrFailWhenItGoes) {
    const std::uint32_t theirs = handle(b_, 1);
    registry_.add(2, theirs, info(u"T"));

    // No program can answer for an unknown window, so the failure goes straight back to the sender
    // with its own call number 7.
    registry_.send(1, 7, handle(b_, 2), kMessage, 0, 0, {}, out_); // unknown window
    ASSERT_EQ(out_.size(), 1u);
    EXPECT_EQ(read(out_[0]).peer, 1u);
    EXPECT_EQ(read(out_[0]).first, 7u);
    EXPECT_EQ(read(out_[0]).second, 0u); // not handled
    out_.clear();

    registry_.send(1, 8, theirs, WM_COPYDATA, 0, 0, {1, 2, 3}, out_);
    ASSERT_EQ(out_.size(), 1u);
    EXPECT_EQ(out_[0].peer, 2u);
    // read() stops after the first two fields, so this frame is decoded by hand: kind and window
    // are skipped to reach the delivery number.
    platform::wire::Reader r(out_[0].frame.data() + platform::wire::kHeaderSize,
                             out_[0].frame.size() - platform::wire::kHeaderSize);
    r.u8();
    r.u32();
    // The target answers with this number, and the registry turns it back into the sender's call
    // number, 8.
    std::uint32_t delivery = r.u32();
    out_.clear();
    // The wrong peer's reply is dropped without using up the pending send, as the correct reply
    // right after it still gets through.
    registry_.reply(1, delivery, true, 5, out_); // only the target answers
    EXPECT_TRUE(out_.empty());
    registry_.reply(2, delivery, true, 5, out_);
    ASSERT_EQ(out_.size(), 1u);
    EXPECT_EQ(read(out_[0]).first, 8u);
    EXPECT_EQ(read(out_[0]).second, 1u);
    out_.clear();

    // This send is left unanswered on purpose, so that the target's end has something to settle.
    registry_.send(1, 9, theirs, kMessage, 0, 0, {}, out_);
    out_.clear();
    registry_.peer_gone(2, out_);
    ASSERT_EQ(out_.size(), 1u);
    EXPECT_EQ(read(out_[0]).peer, 1u);
    EXPECT_EQ(read(out_[0]).first, 9u);
    EXPECT_EQ(read(out_[0]).second, 0u);
    // Neither the answered send nor the failed one may stay behind.
    EXPECT_EQ(registry_.pending_sends(), 0u);
}

TEST_F(WindowRegistryTest, MessagesWhoseParametersArePointersAreRefusedFromAnyProgram) {
    const std::uint32_t theirs = handle(b_, 1);
    registry_.add(2, theirs, info(u"T"));
    struct Case {
        std::uint32_t message;
        std::vector<std::uint8_t> data;
        bool posts;
        bool sends;
    };
    // WM_COPYDATA can be sent but not posted: its data has to be carried along, and a post has no
    // place for it. The same plain message is accepted without data and refused as a send with
    // data.
    const Case cases[] = {
        {WM_SETTEXT, {}, false, false},       {WM_GETTEXT, {}, false, false},
        {WM_SETTINGCHANGE, {}, false, false}, {WM_COPYDATA, {}, false, true},
        {WM_COPYDATA, {1, 2}, false, true},   {WM_COMMAND, {}, true, true},
        {WM_KEYDOWN, {}, true, true},         {kMessage, {}, true, true},
        {kMessage, {1}, true, false}, // data crosses only in WM_COPYDATA
    };
    std::uint32_t call = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message " << c.message);
        // A post has no data argument, so cases with data are tried only as sends.
        if (c.data.empty()) {
            EXPECT_EQ(registry_.relay_post(theirs, c.message, 0, 0xDEAD0000, out_), c.posts);
            EXPECT_EQ(out_.size(), c.posts ? 1u : 0u);
            out_.clear();
        }
        // The lParam looks like an address in each case, so the outcome must depend on the message
        // and its data, not on the value.
        registry_.send(1, ++call, theirs, c.message, 0, 0xDEAD0000, c.data, out_);
        ASSERT_EQ(out_.size(), 1u);
        // Passed on to the target's program, or answered "not handled" to the sender at once.
        EXPECT_EQ(out_[0].peer, c.sends ? 2u : 1u);
        if (!c.sends)
            EXPECT_EQ(read(out_[0]).second, 0u);
        out_.clear();
    }
}

TEST_F(WindowRegistryTest, TopmostWindowsStayAboveTheOthersAndTheDesktopBelowThem) {
    const std::uint32_t desktop = handle(a_, 1), first = handle(b_, 1), top = handle(a_, 2),
                        later = handle(b_, 2);
    // Only its class name marks this window as the desktop; its style is an ordinary one.
    registry_.add(1, desktop, info(u"DesktopExplorerWindow"));
    registry_.add(2, first, info(u"First"));
    ww::WireInfo topmost = info(u"Strip");
    topmost.ex_style = WS_EX_TOPMOST;
    registry_.add(1, top, topmost);
    registry_.add(2, later, info(u"Later"));
    using Order = std::vector<std::uint32_t>;
    // "Later" was added after the topmost strip but goes on top of the ordinary windows only,
    // below the strip.
    EXPECT_EQ(registry_.order(), (Order{top, later, first, desktop}));

    registry_.set_foreground(2, first, out_);
    EXPECT_EQ(registry_.order(), (Order{top, first, later, desktop}));
    registry_.set_foreground(1, desktop, out_);
    EXPECT_EQ(registry_.foreground(), desktop);
    EXPECT_EQ(registry_.order(), (Order{top, first, later, desktop})) << "the desktop stays below";
    // The bottom is the lowest place above the desktop. "Later" is there already, so the order
    // stays the same.
    registry_.place(later, 1);
    EXPECT_EQ(registry_.order(), (Order{top, first, later, desktop}));

    // Made topmost later, a window joins the top band in front of it.
    ww::WireInfo raised = info(u"Later");
    raised.ex_style = WS_EX_TOPMOST;
    registry_.update(2, later, raised);
    // "Later" passes "First" but stays below the strip, which was topmost before it.
    EXPECT_EQ(registry_.order(), (Order{top, later, first, desktop}));
}

TEST_F(WindowRegistryTest, TaskbarHearsOnceOfEachChangeOfTheWindowInFront) {
    const std::uint32_t bar = handle(a_, 1), window = handle(b_, 1), other = handle(b_, 2);
    registry_.add(1, bar, info(u"HHTaskBar"));
    registry_.add(2, window, info(u"Window"));
    registry_.add(2, other, info(u"Other"));
    // Peer 2 names a window of peer 1 as the taskbar. The request has no effect, so the
    // notification below finds nobody to tell.
    registry_.set_taskbar(2, bar); // not the asker's window
    registry_.notify_taskbar(out_);
    EXPECT_TRUE(out_.empty());

    registry_.set_taskbar(1, bar);
    // Counts the frames of one notification. The list is cleared first, which also drops the
    // activation frames left by the calls between the checks.
    auto heard = [&] {
        out_.clear();
        registry_.notify_taskbar(out_);
        const std::size_t count = out_.size();
        for (const Delivery& d : out_)
            EXPECT_EQ(read(d).second, bar);
        return count;
    };
    EXPECT_EQ(heard(), 1u) << "a new taskbar hears what is in front";
    // Nothing changed since the last notification, so it may be called freely without repeating
    // itself.
    EXPECT_EQ(heard(), 0u);
    registry_.set_foreground(2, window, out_);
    EXPECT_EQ(heard(), 1u);
    ww::WireInfo titled = info(u"Window");
    titled.text = u"Notes";
    registry_.update(2, window, titled);
    EXPECT_EQ(heard(), 1u) << "a new title";
    // The title stays "Notes", so the style alone is what changed here.
    titled.ex_style = WS_EX_CAPTIONOKBTN;
    registry_.update(2, window, titled);
    EXPECT_EQ(heard(), 1u) << "the OK button asked for";
    // The same kind of change as above, but on a window that is not in front.
    registry_.update(2, other, info(u"Other renamed"));
    EXPECT_EQ(heard(), 0u) << "a window behind changes nothing";
    registry_.remove(2, window, out_);
    EXPECT_EQ(heard(), 1u) << "the window in front went";
    registry_.remove(1, bar, out_);
    // This change of the foreground would be reported if the registry still kept the removed
    // taskbar.
    registry_.set_foreground(2, other, out_);
    EXPECT_EQ(heard(), 0u) << "a taskbar that went hears nothing";
}

} // namespace
} // namespace device
