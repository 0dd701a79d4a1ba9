#include "setup/registry_win32.h"

#include "text/strings.h"

RegistryRoots SetupRegistryRoots = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

bool ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* out, uint32_t capacity) {
    if (capacity == 0) return false;
    for (uint32_t i = 0; i < capacity; ++i) out[i] = 0;
    RegistryKey key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
    DWORD size = capacity;
    LONG r = RegQueryValueExA(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size);
    out[capacity - 1] = 0;
    return r == ERROR_SUCCESS;
}

bool CreateKeyForWriting(HKEY root, const char* keyPath, RegistryKey* key) {
    return RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key->out(),
                           nullptr) == ERROR_SUCCESS;
}

void WriteRegistryText(HKEY key, const char* valueName, const char* text) {
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), TextLength(text) + 1);
}

void WriteRegistryNumber(HKEY key, const char* valueName, DWORD number) {
    RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

void WriteOrDeleteRegistryText(HKEY key, const char* valueName, const char* text) {
    if (text[0]) {
        WriteRegistryText(key, valueName, text);
    } else {
        RegDeleteValueA(key, valueName);
    }
}
