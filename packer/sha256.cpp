/*
 * Computes SHA-256 over data that may arrive in pieces of any size. Sha256Begin sets up a record,
 * Sha256Update compresses whole blocks and keeps the remainder in the record, and Sha256End pads
 * through Sha256Update and writes the digest. Between calls, used stays below the block size, and
 * the other methods rely on that. The hexadecimal helpers run this sequence over a buffer or a
 * file.
 */
#include "packer/sha256.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes (FIPS 180-4, 4.2.2). A wrong one fails every test vector.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes (5.3.3).
constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr size_t kFileChunk = 1u << 20;

// n must be from 1 to 31: with 0 the left shift would be by 32 bits, which is undefined for this
// type.
inline uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// One 64-byte block into the state (6.2.2).
void Compress(uint32_t state[8], const uint8_t* block) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = BigEndian32(block + 4 * t);
    // Stretches the 16 words of the block to 64. The first new one, w[16], comes from w[0], w[1],
    // w[9] and w[14]. The sums wrap modulo 2^32, as the algorithm requires.
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = Rotate(w[t - 15], 7) ^ Rotate(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = Rotate(w[t - 2], 17) ^ Rotate(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t sum1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
        const uint32_t choose = (e & f) ^ (~e & g);
        const uint32_t t1 = h + sum1 + choose + kRound[t] + w[t];
        const uint32_t sum0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = sum0 + majority;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs the old d. Both t1 and t2 are computed before any of them
        // moves.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void Sha256Begin(Sha256* hash) {
    memcpy(hash->state, kInitial, sizeof kInitial);
    hash->length = 0;
    hash->used = 0;
}

void Sha256Update(Sha256* hash, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    hash->length += size;
    // Tops up a waiting block first. With 60 bytes waiting and 10 given, 4 complete the block, it
    // is compressed, and the other 6 are kept at the end of the method.
    if (hash->used) {
        const size_t take = size < kSha256BlockBytes - hash->used ? size : kSha256BlockBytes - hash->used;
        memcpy(hash->block + hash->used, bytes, take);
        hash->used += take;
        bytes += take;
        size -= take;
        // Without this return, a block still not full would fall through to the last copy, which
        // writes at the block's start and resets used.
        if (hash->used < kSha256BlockBytes) return;
        Compress(hash->state, hash->block);
        hash->used = 0;
    }
    for (; size >= kSha256BlockBytes; bytes += kSha256BlockBytes, size -= kSha256BlockBytes)
        Compress(hash->state, bytes);
    memcpy(hash->block, bytes, size);
    hash->used = size;
}

void Sha256End(Sha256* hash, uint8_t digest[kSha256Bytes]) {
    // The padding (5.1.1): a 1 bit, zeros up to 8 bytes short of a block,
    // then the message's length in bits, big-endian.
    const uint64_t bits = hash->length * 8;
    uint8_t padding[kSha256BlockBytes + 8] = {0x80};
    // This count includes the 0x80 byte. With 3 bytes waiting it is 53, and 3 + 53 + 8 fills one
    // block. With 60 waiting the length no longer fits, so it is 60, and 60 + 60 + 8 fills two.
    // The largest case, 56 waiting, gives 64 and uses the whole padding array.
    const size_t zeros = (hash->used < 56 ? 56 : 120) - hash->used;
    for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // This ends exactly on a block boundary, so everything is compressed and the state is final.
    // It also raises the record's length, which is why the bit count was taken beforehand.
    Sha256Update(hash, padding, zeros + 8);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(hash->state[i] >> (24 - 8 * k));
}

std::string Sha256Hex(const uint8_t digest[kSha256Bytes]) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < kSha256Bytes; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

std::string Sha256HexOf(const void* data, size_t size) {
    Sha256 hash;
    Sha256Begin(&hash);
    Sha256Update(&hash, data, size);
    uint8_t digest[kSha256Bytes];
    Sha256End(&hash, digest);
    return Sha256Hex(digest);
}

bool FileSha256(const std::filesystem::path& path, std::string* hex) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Sha256 hash;
    Sha256Begin(&hash);
    std::vector<char> chunk(kFileChunk);
    // The last, shorter chunk makes read report failure, yet its bytes still count; gcount catches
    // them. The next read then gets nothing and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        Sha256Update(&hash, chunk.data(), static_cast<size_t>(in.gcount()));
    // Reaching the end sets the fail and end bits but not the bad bit, so only a real read error
    // is refused here. In that case hex is left untouched.
    if (in.bad()) return false;
    uint8_t digest[kSha256Bytes];
    Sha256End(&hash, digest);
    *hex = Sha256Hex(digest);
    return true;
}
