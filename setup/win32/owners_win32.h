// Small owners of system handles and COM objects: each releases what it
// holds when it goes out of scope, so that every way out of a function
// releases what the function obtained.
#pragma once
#include <windows.h>

// A registry key from RegOpenKeyExA or RegCreateKeyExA.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* out() { return &key_; }  // for the call that opens the key
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// One reference to a COM object (a shell link, a persist file, the shell's
// allocator, the desktop folder).
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (object_) object_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T** out() { return &object_; }
    void** outVoid() { return reinterpret_cast<void**>(&object_); }
    T* operator->() const { return object_; }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// A kernel handle (a file, a thread); INVALID_HANDLE_VALUE and null hold
// nothing.
class KernelHandle {
public:
    explicit KernelHandle(HANDLE handle) : handle_(handle) {}
    ~KernelHandle() {
        if (valid()) CloseHandle(handle_);
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    bool valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};
