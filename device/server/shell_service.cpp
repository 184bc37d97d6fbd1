/*
 * Connects the device's keys and control verbs to the shell by sending messages to its taskbar
 * window. A key filter passes shell keys on and, on Smartphone, holds certain keys back until
 * their release or a timer tells a short press from a long one. The run, today and reset verbs
 * check their arguments, then send the shell a message or hand over to the launcher. The registry
 * fills a list of deliveries, which the caller must then send to the peers. add_shell_service()
 * creates the one service object; the verbs are registered apart from it and answer with an error
 * while it does not exist.
 */
#include "device/server/shell_service.h"

#include "device/server/control_verbs.h"
#include "device/server/screen_service.h"
#include "device/server/server.h"
#include "device/server/shell_launcher.h"
#include "device/server/shell_messages.h"
#include "device/server/window_registry.h"
#include "device/server/window_service.h"

#include "platform/keys.h"
#include "platform/message.h"
#include "platform/registry.h"

#include <optional>

namespace device {
namespace {

// A hold key pressed this long runs its shortcut; released sooner it acts as the key.
constexpr auto kHoldTime = std::chrono::milliseconds(800);

std::string today_items();

bool is_hold_key(std::uint32_t key) {
    return key == VK_THOME || key == VK_TCAMERA || key == VK_TCOMMMANAGER || key == VK_TVOLUMEUP;
}

// Relies on the codes from VK_APP1 to VK_APP6 being consecutive.
bool is_pocket_pc_shell_key(std::uint32_t key) {
    return key == VK_LWIN || (key >= VK_APP1 && key <= VK_APP6);
}

// Holds the state of one pressed hold key; the other requests pass straight through. Verb results
// are 0 for done, 1 for no shell or a failure, and 2 for wrong arguments.
class ShellService {
public:
    ShellService(Server& server, ShellLauncher& shell) : server_(server), shell_(shell) {}

    // Returns true when the key has been dealt with here, and false when it is not a shell key or,
    // on Pocket PC, when no shell could take it. The platform is read at each key, so a changed
    // setting counts from the next one.
    bool filter_key(std::uint32_t key, bool down) {
        if (server_.config().settings.platform != "Smartphone") {
            if (!is_pocket_pc_shell_key(key))
                return false;
            return post_to_shell(down ? WM_KEYDOWN : WM_KEYUP, key);
        }
        if (!is_hold_key(key))
            return false;
        if (down) {
            // A repeated key down while the key is held must not move the deadline, or auto-repeat
            // would keep the hold from firing. A different hold key replaces the one being held.
            if (!held_ || held_->key != key)
                held_ = Held{key, Clock::now() + kHoldTime, false};
            return true;
        }
        // A key up that matches no held key is swallowed without effect, since its key down was
        // not passed on either.
        if (held_ && held_->key == key) {
            // Read before held_ is emptied. Released at 500 ms, a key has not fired and acts as a
            // short press; released at 900 ms, after tick() ran at 800, it has fired and the
            // release sends nothing.
            const bool fired = held_->fired;
            held_.reset();
            if (!fired && key == VK_THOME) {
                // A short press of Home is the shell's, whichever program is in front: its key
                // up tells the shell so (a held key comes as a key down).
                post_to_shell(WM_KEYUP, key);
            } else if (!fired) {
                // A short press: the key, as the window in front would have had it.
                key_to_foreground(key, true);
                key_to_foreground(key, false);
            }
        }
        return true;
    }

    // Returns the moment the hold is due, or nothing when no key waits, so the loop has no need to
    // poll.
    std::optional<Clock::time_point> tick(Clock::time_point now) {
        if (!held_ || held_->fired)
            return std::nullopt;
        if (now < held_->deadline)
            return held_->deadline;
        // The entry stays in place after firing, so that the key up still finds it and knows not
        // to act as a short press.
        held_->fired = true;
        post_to_shell(WM_KEYDOWN, held_->key);
        return std::nullopt;
    }

    int run_verb(const std::vector<std::string>& args, std::string& out) {
        if (args.size() < 2 || args[1].empty()) {
            out = "run takes PATH [ARGUMENTS...]\n";
            return 2;
        }
        std::string parameters;
        // Arguments are joined with single spaces, none in front: "run", PATH, "a", "b" gives "a
        // b".
        for (std::size_t i = 2; i < args.size(); ++i)
            parameters += (i > 2 ? " " : "") + args[i];
        // The NUL is added as a character, so it stays inside the string and parts the path from
        // the parameters. It is there even when there are none.
        const std::u16string data = utf16(args[1]) + u'\0' + utf16(parameters);
        const std::uint32_t taskbar = window_registry().taskbar();
        if (!taskbar) {
            out = "no shell runs to open " + args[1] + "\n";
            return 1;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        std::vector<Delivery> deliveries;
        // The message carries raw bytes, two for each UTF-16 unit, in the machine's own byte
        // order.
        window_registry().send(0, 0, taskbar, WM_COPYDATA, 0, kShellOpen,
                               std::vector<std::uint8_t>(bytes, bytes + data.size() * 2),
                               deliveries);
        for (Delivery& d : deliveries)
            server_.send_to(d.peer, d.frame);
        out = "the shell opens " + args[1] + "\n";
        return 0;
    }

    // The items as the shell publishes them once asked: after its answer counts are written.
    void today_items_verb(ControlAnswer answer) {
        const std::uint32_t taskbar = window_registry().taskbar();
        std::vector<Delivery> deliveries;
        // A taskbar of 0 means no shell window; the post can fail too, and both give the same
        // answer.
        if (!taskbar ||
            !window_registry().post(taskbar, kTodayCommand, kTodayPublish, 0, deliveries))
            return answer(1, "no shell runs\n");
        for (Delivery& d : deliveries)
            server_.send_to(d.peer, d.frame);
        // Once every program is idle, the shell has taken the request and written the record.
        run_control(server_, {"sync"}, [answer = std::move(answer)](int code, const std::string&) {
            answer(code, today_items());
        });
    }

    // Handles the forms of the verb that have an argument; the bare form goes to
    // today_items_verb() instead. The request is posted, so success means it was sent, not that
    // the Today screen has acted on it.
    int today_verb(const std::vector<std::string>& args, std::string& out) {
        std::uint32_t command = 0;
        std::uint64_t index = 0;
        if (args.size() == 2 && args[1] == "reload") {
            command = kTodayReload;
        } else if (args.size() == 3 && args[1] == "select" && !args[2].empty() &&
                   args[2].find_first_not_of("0123456789") == std::string::npos &&
                   args[2].size() < 6) {
            // The tests above let through one to five digits, at most 99999, so stoul cannot throw
            // here.
            command = kTodaySelect;
            index = std::stoul(args[2]);
        } else if (args.size() == 2 && args[1] == "action") {
            command = kTodayAction;
        } else if (args.size() == 2 && args[1] == "ready") {
            command = kTodayReady;
        } else {
            out = "today takes nothing, reload, select INDEX, action or ready\n";
            return 2;
        }
        const std::uint32_t taskbar = window_registry().taskbar();
        std::vector<Delivery> deliveries;
        if (!taskbar ||
            !window_registry().post(taskbar, kTodayCommand, command, index, deliveries)) {
            out = "no shell runs\n";
            return 1;
        }
        for (Delivery& d : deliveries)
            server_.send_to(d.peer, d.frame);
        out = args[1] + "\n";
        return 0;
    }

    void reset_verb(const std::vector<std::string>& args, ControlAnswer answer) {
        if (args.size() != 1)
            return answer(2, "reset takes no arguments\n");
        // The callback takes answer by move, and a refused reset never calls it, so this copy is
        // what reports the refusal. On success the reply comes later, from the launcher's tick,
        // once the shell has been started again or has failed to.
        ControlAnswer busy = answer;
        if (!shell_.reset([answer = std::move(answer)](bool started) {
                answer(started ? 0 : 1,
                       started ? "reset\n" : "reset; the shell did not start again\n");
            }))
            busy(1, "a reset is under way already\n");
    }

private:
    struct Held {
        std::uint32_t key;
        Clock::time_point deadline;
        bool fired;
    };

    // Posts a key message to the taskbar window with the key as wParam. False means that there is
    // no taskbar or that the registry refused the post.
    bool post_to_shell(std::uint32_t message, std::uint32_t key) {
        const std::uint32_t taskbar = window_registry().taskbar();
        std::vector<Delivery> out;
        if (!taskbar || !window_registry().post(taskbar, message, key, 0, out))
            return false;
        for (Delivery& d : out)
            server_.send_to(d.peer, d.frame);
        return true;
    }

    Server& server_;
    ShellLauncher& shell_;
    // Filled by the Smartphone branch of filter_key() and empty while no hold key is down.
    std::optional<Held> held_;
};

// The Today screen's items as the shell last published them, one line each.
std::string today_items() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTodayStateKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    DWORD type = 0, size = 0;
    std::u16string text;
    // The first query asks for the size alone; the buffer is then made to fit and filled by the
    // second. If another type is stored or the second query fails, the text is empty.
    if (RegQueryValueExW(key, u"Items", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0) {
        // The registry counts bytes, while the string counts two-byte units.
        text.resize(size / 2);
        if (RegQueryValueExW(key, u"Items", nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                             &size) != ERROR_SUCCESS)
            text.clear();
    }
    RegCloseKey(key);
    // The stored size of a REG_SZ value usually includes its terminating NUL, which must not reach
    // the printed output.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return utf8(text);
}

// Null until add_shell_service() has run; the verbs test it before use.
ShellService* g_service = nullptr;

} // namespace

// The service is static and is built on the first call, keeping references to that call's server
// and shell, so both must outlive the last key and tick.
void add_shell_service(Server& server, ShellLauncher& shell) {
    static ShellService service(server, shell);
    g_service = &service;
    set_key_filter([](std::uint32_t key, bool down) { return g_service->filter_key(key, down); });
    server.add_ticker([](Clock::time_point now) { return g_service->tick(now); });
}

// A device started without its shell has no service behind these verbs: they say so.
constexpr const char* kNoShell = "no shell runs here (the device was started with --shell off)\n";

void add_shell_verbs() {
    add_control_verb({"run", "PATH [ARGS]",
                      "the shell opens a program, shortcut or document as a tap on it would "
                      "(needs the shell)",
                      [](Server&, const std::vector<std::string>& args, std::string& out) {
                          if (!g_service) {
                              out = kNoShell;
                              return 1;
                          }
                          return g_service->run_verb(args, out);
                      }});
    // This verb and reset leave the direct handler null and give one that takes a ControlAnswer,
    // because their reply can come after the handler has returned.
    add_control_verb({"today", "[reload|select INDEX|action|ready]",
                      "the Today screen's items and heights; reloads, selects or acts on them "
                      "(needs the shell)",
                      nullptr,
                      [](Server&, const std::vector<std::string>& args, ControlAnswer answer) {
                          if (!g_service)
                              return answer(1, kNoShell);
                          // The bare verb must wait for the shell to publish, so the answer is
                          // handed on; the other forms reply at once.
                          if (args.size() == 1)
                              return g_service->today_items_verb(std::move(answer));
                          std::string out;
                          const int code = g_service->today_verb(args, out);
                          answer(code, out);
                      }});
    add_control_verb({"reset", "",
                      "soft reset: programs close or are ended, the shell starts again with its "
                      "startup folder (needs the shell)",
                      nullptr,
                      [](Server&, const std::vector<std::string>& args, ControlAnswer answer) {
                          if (!g_service)
                              return answer(1, kNoShell);
                          g_service->reset_verb(args, std::move(answer));
                      }});
}

} // namespace device
