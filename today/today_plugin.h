#pragma once
// The Today item's window-class and resource owner, and the item itself: the window the Today
// screen shows, with the skinned form inside.
#include "foundation/application.h"
#include "today/today_form.h"
#include "ui/skin/properties.h"

#include <memory>
#include <string>

namespace today {

class TodayPlugin {
public:
    TodayPlugin(HINSTANCE instance, HWND parent, const std::u16string& item_name,
                const std::u16string& skin_path, const std::u16string& language_path);
    virtual ~TodayPlugin();
    TodayPlugin(const TodayPlugin&) = delete;
    TodayPlugin& operator=(const TodayPlugin&) = delete;

    const std::u16string& class_name() const { return class_name_; }
    // Whether the skin loaded with the form and controls the item needs.
    bool skin_usable() const { return skin_usable_; }

protected:
    ui::Properties properties_;
    std::u16string item_name_;
    std::u16string class_name_;
    os::Application application_;

private:
    bool skin_usable_ = false;
};

class TodayStatusPlugin : public TodayPlugin {
public:
    TodayStatusPlugin(HINSTANCE instance, HWND parent, const std::u16string& item_name,
                      const std::u16string& skin_path, const std::u16string& language_path);
    ~TodayStatusPlugin() override;

    // The item window; null when the skin could not make the form.
    HWND window() const { return form_ ? form_->window() : nullptr; }
    TodayForm* form() const { return form_.get(); }

private:
    std::unique_ptr<TodayForm> form_;
};

} // namespace today
