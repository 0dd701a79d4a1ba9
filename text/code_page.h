// The Windows-1252 code page, in which archives store entry names and the
// setup's texts, beside Unicode: the one table of its bytes 0x80..0x9F, and
// the UTF-8 encoder that shows such text on hosts that want UTF-8.
#pragma once
#include <cstdint>
#include <string>

// Windows-1252 byte for a Unicode code point; -1 when there is none.
int Cp1252FromCodePoint(uint32_t code);
// Unicode code point for a Windows-1252 byte (0xFFFD for the five unused ones).
uint32_t CodePointFromCp1252(uint8_t byte);
// One code point appended to a UTF-8 text.
void AppendUtf8(std::string* out, uint32_t code);
// Windows-1252 text as UTF-8.
std::string Cp1252ToUtf8(const std::string& bytes);
