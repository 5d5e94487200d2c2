// Pieces the filter graph and the multimedia stream share.
#pragma once

#include <atomic>
#include <string>

#include "platform/dshow.h"

namespace plat::dshow {

HRESULT CreateFilterGraph(REFIID iid, void** out);
HRESULT CreateMultiMediaStream(REFIID iid, void** out);

// A file name as the game gives it to DirectShow (UTF-16 converted from its GBK bytes) to
// the host path behind it; false when the file does not exist.
bool HostPathOf(LPCWSTR file, std::string* hostPath);

// Reference count of an object that is deleted at zero.
class RefCount {
public:
    ULONG Add() { return ++m_count; }
    // The count left; the object is deleted at 0.
    template <class Object>
    ULONG Drop(Object* self) {
        ULONG left = --m_count;
        if (left == 0) delete self;
        return left;
    }

private:
    std::atomic<ULONG> m_count{1};
};

// An object behind one interface: reference counted, deleted at zero.
template <class Interface, const IID& kIid>
class SingleInterface : public Interface {
public:
    virtual ~SingleInterface() = default;
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(iid, kIid)) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_refs.Add(); }
    ULONG Release() override { return m_refs.Drop(this); }

private:
    RefCount m_refs;
};

// A new object handed out through one of its interfaces (the caller's reference only).
template <class Object>
HRESULT CreateObject(REFIID iid, void** out) {
    auto* object = new Object;
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

}  // namespace plat::dshow
