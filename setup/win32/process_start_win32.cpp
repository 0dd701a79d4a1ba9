#include "setup/win32/process_start_win32.h"

#include <windows.h>

#include "setup/win32/system_functions_win32.h"
#include "text/strings.h"

static_assert(MAX_LEADBYTES == LEAD_BYTE_RANGE_BYTES, "CPINFO.LeadByte as the path helpers take it");

void RestrictLibrarySearch() {
    // Windows 8 and later, and 7 with its update KB2533623: looked up, so
    // that the program still starts where it is missing.
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    const auto restrict = LoadedFunction<SetDefaultDllDirectoriesFn>("kernel32.dll", "SetDefaultDllDirectories");
    if (!restrict || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryA("");
}

void RefuseUntrustedRedirection() {
    // Windows 10 1903 and later; looked up, as above.
    // PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY: EnforceRedirectionTrust.
    typedef BOOL(WINAPI * SetMitigationFn)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
    DWORD trust = 1;
    if (const auto set = LoadedFunction<SetMitigationFn>("kernel32.dll", "SetProcessMitigationPolicy"))
        set(ProcessRedirectionTrustPolicy, &trust, sizeof trust);
}

void UseAnsiCodePage() {
    CPINFO info;
    if (GetCPInfo(CP_ACP, &info)) SetLeadByteRanges(info.LeadByte);
}
