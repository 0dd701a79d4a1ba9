#include "setup/core/packed_codes.h"

uint32_t PackCode(const char* text, uint32_t count) {
    uint32_t code = 0;
    for (uint32_t i = 0; i < count && i < 4 && text[i]; ++i) code |= uint32_t(uint8_t(text[i])) << (8 * i);
    return code;
}

void UnpackCode(uint32_t code, char* text) {
    for (int i = 0; i < 4; ++i) text[i] = char((code >> (8 * i)) & 0xFF);
    text[4] = 0;
}
