// The one fact the packer reads from a Windows program: the processor it is
// built for (the machine field of its PE file header).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

constexpr uint16_t PE_MACHINE_I386 = 0x014C;
constexpr uint16_t PE_MACHINE_AMD64 = 0x8664;

// The machine field, or 0 when the bytes do not start a PE image ("MZ",
// then "PE\0\0" where the DOS header's e_lfanew points).
uint16_t PeMachine(const uint8_t* image, size_t size);
// The same for a file's first 4 KiB; 0 when it cannot be read.
uint16_t PeMachineOfFile(const std::filesystem::path& path);
// "x86_64", "i686" or "unknown", for messages.
const char* PeMachineName(uint16_t machine);
