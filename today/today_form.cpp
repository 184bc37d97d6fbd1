#include "today/today_form.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/named_mutex_lock.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "today/today_settings.h"
#include "ui/skin/properties.h"

namespace today {

namespace {

constexpr double kFastSeconds = 0.2;
// The running probe comes every tenth refresh (two seconds): one timer, one wake-up.
constexpr int kRefreshesPerProbe = 10;
// The point (1, 1): where the Today screen taps an item it selected itself.
constexpr LPARAM kActionPoint = 0x00010001;

void log_line(const char* text) {
    os::log_stream() << text << "\n";
}

void log_tick_line(const char* text) {
    os::log_stream() << unsigned(GetTickCount()) << text << "\n";
}

// Whether the Today screen has finished starting. A missing event means it has not.
bool shell_ready() {
    HANDLE ready = OpenEventW(0, FALSE, SHELL_API_READY_EVENT);
    if (!ready)
        return false;
    bool set = WaitForSingleObject(ready, 0) == WAIT_OBJECT_0;
    CloseHandle(ready);
    return set;
}

} // namespace

FormTodayImpl::FormTodayImpl(HWND window) : ui::FormImpl(window, false) {
    log_line("FormTodayImpl::FormTodayImpl");
}

FormTodayImpl::~FormTodayImpl() {
    log_line("FormTodayImpl::~FormTodayImpl");
}

LRESULT FormTodayImpl::window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) {
    auto* form = dynamic_cast<TodayForm*>(this->form());
    if (!form)
        return ui::FormImpl::window_proc(message, wparam, lparam, pass_on);
    switch (message) {
    case WM_DESTROY:
        log_tick_line("FormTodayImpl::WM_DESTROY 1");
        form->on_window_destroyed();
        log_tick_line("FormTodayImpl::WM_DESTROY 2");
        pass_on = false;
        return 0;
    case WM_MOVE:
    case WM_ERASEBKGND:
        form->invalidate({0, 0}, form->size());
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (lparam == kActionPoint) {
            if (message == WM_LBUTTONDOWN)
                form->on_key_down(ui::KEY_ENTER);
            else
                form->on_key_up(ui::KEY_ENTER);
            pass_on = false;
            return 1;
        }
        LRESULT result = ui::FormImpl::window_proc(message, wparam, lparam, pass_on);
        pass_on = false;
        return result;
    }
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
        pass_on = false;
        return query_refresh(reinterpret_cast<TODAYLISTITEM*>(wparam));
    case WM_TODAYCUSTOM_RECEIVEDSELECTION:
        log_line("WM_TODAYCUSTOM_RECEIVEDSELECTION");
        form->set_active(true);
        log_line("WM_TODAYCUSTOM_RECEIVEDSELECTION 1");
        pass_on = false;
        return 1;
    case WM_TODAYCUSTOM_LOSTSELECTION:
        log_line("WM_TODAYCUSTOM_LOSTSELECTION");
        form->set_active(false);
        pass_on = false;
        return 1;
    case WM_TODAYCUSTOM_USERNAVIGATION: {
        ui::KeyCode key = ui::virtual_key_to_key_code(int(wparam));
        os::log_stream() << "WM_TODAYCUSTOM_USERNAVIGATION = '" << int(key) << "'\n";
        pass_on = false;
        return form->on_key_down(key) ? 1 : 0;
    }
    case WM_TODAYCUSTOM_ACTION:
        if (wparam == VK_RETURN) {
            form->on_key_down(ui::KEY_ENTER);
            form->on_key_up(ui::KEY_ENTER);
        }
        break;
    default:
        break;
    }
    return ui::FormImpl::window_proc(message, wparam, lparam, pass_on);
}

// The refresh query only measures: it never brings the item or the Today screen to the front.
LRESULT FormTodayImpl::query_refresh(TODAYLISTITEM* item) {
    // The Today screen never clears its ready event once it set it, so it is asked only until
    // then: each question costs the device three requests every two seconds.
    if (item && !shell_seen_ready_)
        shell_seen_ready_ = shell_ready();
    if (!item || !shell_seen_ready_)
        return 0;
    UINT height = UINT(form()->size().y);
    if (item->cyp != 0 && item->cyp == height)
        return 0;
    item->cyp = height;
    return 1;
}

TodayFormBase::TodayFormBase(std::unique_ptr<FormTodayImpl> impl, ui::Properties* properties)
    : ui::Form(nullptr, std::move(impl), properties, u"Main", nullptr) {}

void TodayFormBase::paint(ui::Canvas& canvas, ui::Point area_position, ui::Point area_size) {
    TODAYDRAWWATERMARKINFO info{};
    info.hdc = canvas.dc();
    GetClientRect(window(), &info.rc);
    info.hwnd = window();
    SendMessageW(GetParent(window()), TODAYM_DRAWWATERMARK, 0, LPARAM(&info));
    // The form's own background goes on the Today screen's, which covered the one painted before.
    background().paint(canvas, {0, 0}, size());
    ui::Form::paint(canvas, area_position, area_size);
}

TodayForm::TodayForm(std::unique_ptr<FormTodayImpl> impl, ui::Properties* properties)
    : TodayFormBase(std::move(impl), properties), btn_program_(this, u"btnProgram", 0),
      chk_magic_(this, u"chkMagic", 0), chk_recognize_(this, u"chkRecognize", 0),
      frm_program_(this, u"frmProgram", 0), frm_magic_(this, u"frmMagic", 0) {
    fast_timer_ = set_timer(kFastSeconds);
}

TodayForm::~TodayForm() {
    kill_timer(fast_timer_);
}

void TodayForm::on_window_destroyed() {
    kill_timer(fast_timer_);
    fast_timer_ = 0;
}

bool TodayForm::on_clicked(ui::Control* sender, const ui::PenClick&) {
    if (sender == &btn_program_) {
        start_launcher(u"");
    } else if (sender->name() == u"fieldProgram") {
        btn_program_.click();
    } else if (sender == &chk_magic_) {
        bool wanted = chk_magic_.is_checked();
        if (wanted != magic_shown_) {
            chk_magic_.set_checked(magic_shown_);
            start_launcher(wanted ? u"magic_on" : u"magic_off");
        }
    } else if (sender->name() == u"fieldMagic") {
        chk_magic_.click();
    } else if (sender == &chk_recognize_) {
        if (chk_recognize_.is_checked() != recording_shown_) {
            chk_recognize_.set_checked(recording_shown_);
            start_launcher(u"recognize");
        }
    }
    return true;
}

bool TodayForm::on_key_down(ui::KeyCode key) {
    if (key == ui::KEY_ENTER) {
        btn_program_.click();
        return true;
    }
    return TodayFormBase::on_key_down(key);
}

void TodayForm::on_timer_message(int timer_id) {
    if (timer_id == fast_timer_) {
        if (++refreshes_since_probe_ >= kRefreshesPerProbe) {
            refreshes_since_probe_ = 0;
            probe_running();
        }
        refresh_state();
    } else {
        TodayFormBase::on_timer_message(timer_id);
    }
}

// The main program holds its marker open for writing while it runs, so an open for writing fails
// then; a missing marker means it does not run. The marker is only opened, never created or
// truncated: a main program starting meanwhile must find its marker as it left it.
void TodayForm::probe_running() {
    const std::u16string path = os::expand_path(os::join_path(install_folder(), u"running"));
    HANDLE marker = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE) {
        CloseHandle(marker);
        main_running_ = false;
        return;
    }
    const DWORD error = GetLastError();
    main_running_ = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

ui::Colour TodayForm::today_text_color() const {
    COLORREF c = COLORREF(SendMessageW(GetParent(window()), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
    return ui::Colour{std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF),
                      std::uint8_t((c >> 16) & 0xFF), 255};
}

TodayForm::Settings TodayForm::read_settings(HKEY product_key) {
    Settings s;
    if (!product_key)
        return s;
    os::reg_read_bool(product_key, u"MagicEnable", &s.magic_enabled);
    os::reg_read_bool(product_key, u"UserWantsMagic", &s.user_wants_magic);
    os::reg_read_bool(product_key, u"TagsExist", &s.tags_exist);
    bool recording = false;
    if (os::reg_read_bool(product_key, u"Recording", &recording))
        s.recording = recording;
    return s;
}

void TodayForm::refresh_state() {
    ui::Colour colour = today_text_color();
    frm_program_.set_text_color(colour);
    frm_magic_.set_text_color(colour);
    // The settings are read under the program's settings lock, which costs the device several
    // requests; five times a second that would keep it awake, so the lock is taken only when a
    // read without it finds something other than what the last locked read found.
    // The key is opened once for every value read here: each open from the root checks that the
    // registry's file is still the same one.
    os::RegKey product;
    os::reg_open_for_reading(kProductKey, product);
    const Settings unlocked = read_settings(product.get());
    if (!settings_ || unlocked != *settings_) {
        os::NamedMutexLock lock(kSettingsMutex);
        os::RegKey locked;
        os::reg_open_for_reading(kProductKey, locked);
        settings_ = read_settings(locked.get());
    }
    const Settings& settings = *settings_;
    const bool magic_enabled = settings.magic_enabled;
    chk_magic_.set_enabled(magic_enabled);
    frm_magic_.set_enabled(magic_enabled);
    magic_shown_ = magic_enabled && main_running_ && settings.user_wants_magic;
    chk_magic_.set_checked(magic_shown_);
    frm_magic_.set_text(magic_shown_
                            ? properties()->translate(u"Magic_is_on", u"Magic word is on")
                            : properties()->translate(u"Magic_is_off", u"Magic word is off"));
    chk_recognize_.set_enabled(settings.tags_exist);
    if (settings.recording)
        recording_shown_ = *settings.recording;
    chk_recognize_.set_checked(recording_shown_);
    std::u16string language = language_file(product.get());
    if (language != properties()->language_path() && os::FileInfo(language).exists())
        properties()->load_language(language);
}

void TodayForm::start_launcher(const std::u16string& parameters) {
    os::execute_file(os::join_path(install_folder(), u"TalkmeshCommands.exe"), parameters);
}

} // namespace today
