#pragma once
// Owning wrappers around COM pointers, BSTR and VARIANT: what the system's COM calls are written
// with, so that every reference and every text is released on every path.
#include "platform/oleauto.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

// A counted interface pointer: holds one reference and releases it when it ends.
template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(std::nullptr_t) noexcept {}
    CComPtr(T* p) noexcept : p_(p) {
        if (p_)
            p_->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p_) {}
    CComPtr(CComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~CComPtr() { Release(); }

    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p_; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != std::addressof(other))
            Attach(std::exchange(other.p_, nullptr));
        return *this;
    }
    CComPtr& operator=(T* p) noexcept {
        if (p)
            p->AddRef();
        Attach(p);
        return *this;
    }
    CComPtr& operator=(std::nullptr_t) noexcept {
        Release();
        return *this;
    }

    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    operator T*() const noexcept { return p_; }
    T* get() const noexcept { return p_; }
    // For out parameters: drops the reference held so far, so nothing leaks when it is filled.
    T** operator&() noexcept {
        Release();
        return &p_;
    }

    void Release() noexcept {
        if (T* old = std::exchange(p_, nullptr))
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* p) noexcept {
        T* old = std::exchange(p_, p);
        if (old)
            old->Release();
    }
    T* Detach() noexcept { return std::exchange(p_, nullptr); }
    HRESULT CopyTo(T** out) const noexcept {
        if (!out)
            return E_POINTER;
        *out = p_;
        if (p_)
            p_->AddRef();
        return S_OK;
    }

    template <class Q>
    HRESULT QueryInterface(Q** out) const noexcept {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(uuid_of<Q>(), reinterpret_cast<void**>(out));
    }

    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr,
                             DWORD context = CLSCTX_ALL) noexcept {
        Release();
        return ::CoCreateInstance(clsid, outer, context, uuid_of<T>(),
                                  reinterpret_cast<void**>(&p_));
    }

private:
    T* p_ = nullptr;
};

// A counted pointer filled by asking another object for interface T; null when it has none.
template <class T>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(IUnknown* object) noexcept {
        if (object)
            object->QueryInterface(uuid_of<T>(), reinterpret_cast<void**>(CComPtr<T>::operator&()));
    }
    using CComPtr<T>::operator=;
};

// The text of a BSTR (empty for null).
inline std::u16string to_u16string(BSTR text) {
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// An owned BSTR.
class CComBSTR {
public:
    CComBSTR() noexcept = default;
    explicit CComBSTR(LPCOLESTR text) : m_str(SysAllocString(text)) {}
    explicit CComBSTR(const std::u16string& text)
        : m_str(text.size() > 0x7FFFFFFFu ? nullptr
                                          : SysAllocStringLen(text.data(), UINT(text.size()))) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
    ~CComBSTR() { SysFreeString(m_str); }
    CComBSTR& operator=(const CComBSTR& other) {
        if (this != std::addressof(other))
            Attach(other.Copy());
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& other) noexcept {
        if (this != std::addressof(other))
            Attach(std::exchange(other.m_str, nullptr));
        return *this;
    }

    operator BSTR() const noexcept { return m_str; }
    // For out parameters: frees the text held so far.
    BSTR* operator&() noexcept {
        Empty();
        return &m_str;
    }
    UINT Length() const noexcept { return SysStringLen(m_str); }
    BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
    void Attach(BSTR text) noexcept {
        BSTR old = std::exchange(m_str, text);
        SysFreeString(old);
    }
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
    void Empty() noexcept { Attach(nullptr); }
    std::u16string str() const { return to_u16string(m_str); }

    BSTR m_str = nullptr;
};

// An owned VARIANT; it can be passed wherever a VARIANT is taken by value or by pointer.
class CComVariant : public VARIANT {
public:
    CComVariant() noexcept { VariantInit(this); }
    // A BSTR value; VT_EMPTY when the text cannot be allocated.
    explicit CComVariant(const std::u16string& text) noexcept : CComVariant() {
        BSTR copy = CComBSTR(text).Detach();
        if (copy || text.empty()) {
            vt = VT_BSTR;
            bstrVal = copy;
        }
    }
    explicit CComVariant(LPCOLESTR text) noexcept
        : CComVariant(text ? std::u16string(text) : std::u16string()) {}
    explicit CComVariant(LONG value) noexcept : CComVariant() {
        vt = VT_I4;
        lVal = value;
    }
    explicit CComVariant(bool value) noexcept : CComVariant() {
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    CComVariant(const CComVariant& other) noexcept : CComVariant() { VariantCopy(this, &other); }
    CComVariant& operator=(const CComVariant& other) noexcept {
        VariantCopy(this, &other);
        return *this;
    }
    ~CComVariant() { VariantClear(this); }

    HRESULT Clear() noexcept { return VariantClear(this); }
};
