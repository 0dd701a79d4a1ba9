// The destination folder as the install run makes it, and unmakes it after
// a failure, and the room its volume has.
#pragma once
#include <cstdint>

// The nearest of the path and the folders above it that exists into out
// (260 bytes); empty when none does.
void NearestExistingFolder(const char* path, char* out);
// Creates the destination folder and its missing parents. Below the
// system's programs folders they take that folder's protected access list;
// elsewhere (a folder at a drive's root, where every user may create and
// change folders) each gets its own, inheriting nothing: administrators
// and the system full control, users read and execute, so that no program
// without administrator rights can change what an administrator later runs
// from there. An existing folder is fine.
void CreateDestination(const char* destination);
// The folders CreateDestination made below existing (what
// NearestExistingFolder gave before), deepest first, each only when empty.
void RemoveMadeFolders(const char* destination, const char* existing);
// Whether needed bytes fit in the free space of the destination's volume,
// asked of the destination or the nearest folder above it that exists. A
// volume that does not say is left to the writes.
bool HasRoomFor(const char* destination, uint64_t needed);
