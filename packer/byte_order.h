// Little-endian fields in byte buffers: how Windows programs, icon files
// and resources store their numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

inline void Set16(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    (*b)[at] = static_cast<uint8_t>(v);
    (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Set32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

inline void Append16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(std::vector<uint8_t>* b, uint32_t v) {
    Append16(b, v & 0xFFFF);
    Append16(b, v >> 16);
}
// Zero bytes up to the next multiple of alignment (a power of two).
inline void PadTo(std::vector<uint8_t>* b, size_t alignment) {
    b->resize((b->size() + alignment - 1) & ~(alignment - 1), 0);
}
