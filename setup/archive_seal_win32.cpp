#include "setup/archive_seal_win32.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "engine/memory.h"
#include "engine/walker.h"
#include "setup/win32/log_win32.h"

namespace {

// Filled in by the packer in the stub's file; the mark tells it where.
__attribute__((used)) const ArchiveSeal kStubSeal = UnfilledSeal();

constexpr uint32_t kHashChunk = 64 * 1024;

// The system's SHA-256 (CryptoAPI from advapi32, which the stub imports
// anyway): no hash code of its own in a stub that counts its bytes.
// Tried: our own SHA-256 took 1.2 KB of the stub, the system's 0.4 KB.
bool HashArchive(Stream archive, uint32_t offset, uint32_t bytes, uint8_t digest[kSealDigestBytes]) {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    uint8_t* chunk = static_cast<uint8_t*>(AllocZeroed(kHashChunk));
    bool hashed = chunk && CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
                  CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
                  SeekStream(archive, static_cast<int32_t>(offset), SEEK_FROM_START) == 0;
    while (hashed && bytes > 0) {
        const uint32_t want = bytes < kHashChunk ? bytes : kHashChunk;
        hashed = ReadStream(archive, chunk, want) == want && CryptHashData(hash, chunk, want, 0);
        bytes -= want;
    }
    DWORD size = kSealDigestBytes;
    hashed = hashed && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == kSealDigestBytes;
    if (hash) CryptDestroyHash(hash);
    if (provider) CryptReleaseContext(provider, 0);
    FreeAndClear(&chunk);
    return hashed;
}

}  // namespace

const ArchiveSeal* StubSeal() {
    // Read through a pointer the compiler knows nothing of: it would take
    // the unfilled seal's zeros for the seal's value.
    const ArchiveSeal* seal = &kStubSeal;
    __asm__("" : "+r"(seal));
    return seal;
}

InstallFailure CheckArchiveSeal(Stream archive, const ArchiveSeal* seal, uint32_t* systemError) {
    uint32_t offset = 0, bytes = 0;
    // The archive the engine takes, not only bytes at the seal's offset:
    // another marker in front of them would be found first. (A null stream
    // fails the seek.)
    BlockWalker walker = {};
    walker.stream = archive;
    if (seal && SealedExtent(seal, &offset, &bytes) && SeekStream(archive, 0, SEEK_FROM_START) == 0 &&
        LocateArchive(&walker) != ARCHIVE_CLASS_NONE && static_cast<uint32_t>(walker.archiveOffset) == offset) {
        uint8_t digest[kSealDigestBytes];
        SetLastError(0);
        if (!HashArchive(archive, offset, bytes, digest)) {
            *systemError = GetLastError();
            LogSystemError("Archive not hashed", *systemError);
            return INSTALL_ARCHIVE_NOT_SEALED;
        }
        if (memcmp(digest, seal->digest, kSealDigestBytes) == 0) return INSTALL_NO_FAILURE;
    }
    LogLine("Archive and seal differ");
    return INSTALL_ARCHIVE_NOT_SEALED;
}
