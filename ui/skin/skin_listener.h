#pragma once
// Something that shows skin properties or translated texts and must re-read them when the skin
// or the language of its Properties is replaced (forms join as listeners).
namespace ui {

class SkinListener {
public:
    virtual void reload_from_skin() = 0;

protected:
    ~SkinListener() = default;
};

} // namespace ui
