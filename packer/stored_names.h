// Entry names as the archive stores them: the path relative to the product
// folder, backslash-separated, in the Windows-1252 code page.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text/code_page.h"  // stored names are Windows-1252 text

enum NameProblem {
    NAME_FITS = 0,
    NAME_NOT_UNICODE,          // the file system's bytes are no valid UTF-8 (POSIX)
    NAME_NOT_IN_CODE_PAGE,     // a character Windows-1252 cannot write
    NAME_FORBIDDEN_CHARACTER,  // a control character or one of < > : " | ? * \ (Windows refuses them)
    NAME_DEVICE,               // CON, NUL, COM1... (Windows would open the device)
    NAME_TOO_LONG,             // more than kMaxNameBytes (engine/extract.h)
};

// The stored name for a path relative to the product folder. On a problem,
// *offending names the character or part at fault.
NameProblem StoredNameFor(const std::filesystem::path& relative, std::string* stored, std::string* offending);
const char* NameProblemText(NameProblem problem);

// Code points of a UTF-8 text; false when it is not valid UTF-8.
bool Utf8CodePoints(const std::string& utf8, std::vector<uint32_t>* out);
