// The few C library functions the setup stub and the uninstaller call (and
// the compiler calls for copies and clearing), in place of msvcrt.dll's:
// the stubs then import no C runtime at all, which saves them the import
// records of every function (about 800 bytes of the setup's 64 KiB). Heap
// blocks come from the process heap, as msvcrt's own come from a heap of
// the system. Linked into the two stubs only (SMALL_PROGRAM_ENTRY), never
// into a program with a C runtime of its own.
//
// Built without the compiler's knowledge of these functions, so that it
// neither turns their loops back into calls of themselves nor assumes
// anything of them here.
#include <windows.h>

#include <cstddef>

extern "C" {

void* memcpy(void* target, const void* source, size_t n) {
    void* const start = target;
    __asm__ volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(n) : : "memory");
    return start;
}

void* memset(void* target, int value, size_t n) {
    void* const start = target;
    __asm__ volatile("rep stosb" : "+D"(target), "+c"(n) : "a"(value) : "memory");
    return start;
}

int memcmp(const void* a, const void* b, size_t n) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++x, ++y)
        if (*x != *y) return *x - *y;
    return 0;
}

void* memchr(const void* block, int value, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (; n > 0; --n, ++p)
        if (*p == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(p);
    return nullptr;
}

size_t strlen(const char* text) {
    const char* end = text;
    while (*end) ++end;
    return static_cast<size_t>(end - text);
}

int strcmp(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strchr(const char* text, int c) {
    for (;; ++text) {
        if (*text == static_cast<char>(c)) return const_cast<char*>(text);
        if (!*text) return nullptr;
    }
}

char* strstr(const char* text, const char* part) {
    const size_t n = strlen(part);
    for (; *text; ++text)
        if (memcmp(text, part, n) == 0) return const_cast<char*>(text);
    return n == 0 ? const_cast<char*>(text) : nullptr;
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * size);
}

void free(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

}  // extern "C"
