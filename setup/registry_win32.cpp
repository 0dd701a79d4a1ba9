#include "setup/registry_win32.h"

#include "setup/win32/log_win32.h"
#include "text/strings.h"

RegistryRoots SetupRegistryRoots;

HKEY UserRegistryRoot() { return SetupRegistryRoots.user ? SetupRegistryRoots.user : HKEY_CURRENT_USER; }
HKEY MachineRegistryRoot() { return SetupRegistryRoots.machine ? SetupRegistryRoots.machine : HKEY_LOCAL_MACHINE; }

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
    const LONG result =
        RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key->out(), nullptr);
    const char* rootName = root == UserRegistryRoot() ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    LogFormat("Registry key %s\\%s", rootName, keyPath);
    if (result != ERROR_SUCCESS) LogSystemError("  not written", static_cast<uint32_t>(result));
    return result == ERROR_SUCCESS;
}

void WriteRegistryText(HKEY key, const char* valueName, const char* text) {
    LogFormat("  %s = %s", valueName, text);
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), TextLength(text) + 1);
}

void WriteRegistryNumber(HKEY key, const char* valueName, DWORD number) {
    LogFormat("  %s = %lu", valueName, static_cast<unsigned long>(number));
    RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

void WriteOrDeleteRegistryText(HKEY key, const char* valueName, const char* text) {
    if (text[0]) {
        WriteRegistryText(key, valueName, text);
    } else {
        LogFormat("  %s deleted", valueName);
        RegDeleteValueA(key, valueName);
    }
}
