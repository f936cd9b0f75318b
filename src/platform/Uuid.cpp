/*
 * Draws 128 random bits from a per-thread generator, stamps the version and variant bits on them,
 * and converts the 16 bytes to and from text. text() writes upper case, while parse() takes either
 * case and checks the form only, not the version bits, so it reads back whatever text() wrote.
 */
#include "platform/Uuid.h"

#include <sys/random.h>

#include <random>

namespace {

// One generator per thread, seeded from the kernel, so no lock is needed.
std::mt19937_64& generator() {
    thread_local std::mt19937_64 gen = [] {
        std::uint64_t seed[2] = {0, 0};
        // A failed or short read falls back to random_device, whose 32-bit draws are paired into
        // 64-bit words.
        if (::getrandom(seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
            std::random_device rd;
            seed[0] = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
            seed[1] = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
        }
        // seed_seq keeps only the low 32 bits of each value, so both halves of each word are
        // passed separately.
        std::seed_seq seq{seed[0], seed[0] >> 32, seed[1], seed[1] >> 32};
        return std::mt19937_64(seq);
    }();
    return gen;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::random() {
    Uuid u;
    auto& gen = generator();
    const std::uint64_t a = gen();
    const std::uint64_t b = gen();
    for (int i = 0; i < 8; ++i) {
        u.bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
        u.bytes[static_cast<size_t>(i + 8)] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    // The high nibble becomes 4, the version: 0xAB turns into 0x4B. In the next line the top two
    // bits become 10, the variant: 0xFF turns into 0xBF.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::string Uuid::text() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    size_t k = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]);
        // Each group between dashes has an even length, so i + 1 stays at or below 35 and k ends
        // at exactly 16.
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes[k++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}
