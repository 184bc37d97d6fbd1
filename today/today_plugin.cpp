#include "today/today_plugin.h"

#include "foundation/log.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace today {

namespace {

void log_line(const char* text) {
    os::log_stream() << text << "\n";
    os::log_stream().flush();
}

ui::Point screen_size() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The framework ends the process on a form or control the skin lacks; in the Today screen's
// process that would end the shell, so the item is made only when the skin has them all.
bool has_today_form(ui::Properties& properties) {
    if (!properties.has_form(u"Main"))
        return false;
    for (const char16_t* control :
         {u"btnProgram", u"chkMagic", u"chkRecognize", u"frmProgram", u"frmMagic"})
        if (!properties.has_control(u"Main", control))
            return false;
    return true;
}

} // namespace

TodayPlugin::TodayPlugin(HINSTANCE instance, HWND, const std::u16string& item_name,
                         const std::u16string& skin_path, const std::u16string& language_path)
    : item_name_(item_name), class_name_(u"ZarniTodayClass" + item_name),
      application_(instance, item_name) {
    log_line("TodayPlugin 1");
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = class_name_.c_str();
    RegisterClassW(&window_class);
    log_line("TodayPlugin 2");
    properties_.load_language(language_path);
    ui::Point screen = screen_size();
    skin_usable_ = properties_.load_skin(skin_path, screen, screen) && has_today_form(properties_);
}

TodayPlugin::~TodayPlugin() {
    log_line("~TodayPlugin 2");
    UnregisterClassW(class_name_.c_str(), application_.instance());
}

TodayStatusPlugin::TodayStatusPlugin(HINSTANCE instance, HWND parent,
                                     const std::u16string& item_name,
                                     const std::u16string& skin_path,
                                     const std::u16string& language_path)
    : TodayPlugin(instance, parent, item_name, skin_path, language_path) {
    if (!skin_usable())
        return;
    HWND window = CreateWindowExW(
        0, class_name_.c_str(), class_name_.c_str(), WS_CHILD | WS_VISIBLE, CW_USEDEFAULT,
        CW_USEDEFAULT, GetSystemMetrics(SM_CXSCREEN), 0, parent, nullptr, instance, nullptr);
    log_line("TodayPlugin 3");
    log_line("TodayPlugin 4");
    if (!window)
        return;
    auto impl = std::make_unique<FormTodayImpl>(window);
    log_line("TodayPlugin 5");
    form_ = std::make_unique<TodayForm>(std::move(impl), &properties_);
    log_line("TodayPlugin 6");
    // The window was made 0 high before the form hooked it: it takes the form's height now, which
    // the Today screen then learns from its refresh query.
    MoveWindow(window, 0, 0, GetSystemMetrics(SM_CXSCREEN), form_->minimum_size().y, FALSE);
}

TodayStatusPlugin::~TodayStatusPlugin() {
    log_line("~TodayPlugin");
    form_.reset();
}

} // namespace today
