#include "filters/pixel/FastCopy.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace filterutils {
namespace {

constexpr size_t kAlignment = 16;
constexpr size_t kCacheLine = 64;
constexpr size_t kBlock = 4096;
constexpr size_t kWordsPerStep = 8;

size_t bytesToAlignment(const uint8_t* address) {
    return -reinterpret_cast<uintptr_t>(address) % kAlignment;
}

// Both block copies take an aligned source and a whole number of blocks.

void copyBlocksPastCache(uint8_t* destination, const uint8_t* source, size_t size) {
    auto* to = reinterpret_cast<__m64*>(destination);
    const auto* from = reinterpret_cast<const __m64*>(source);
    for (const uint8_t* block = source; block != source + size; block += kBlock) {
        for (size_t line = 0; line < kBlock; line += kCacheLine) {
            _mm_prefetch(reinterpret_cast<const char*>(block + line), _MM_HINT_NTA);
        }
        for (size_t line = 0; line < kBlock; line += kCacheLine) {
            __m64 words[kWordsPerStep];
            for (__m64& word : words) {
                word = *from++;
            }
            for (const __m64& word : words) {
                _mm_stream_pi(to++, word);
            }
        }
    }
    _mm_sfence();
    _mm_empty();
}

void copyBlocksUnaligned(uint8_t* destination, const uint8_t* source, size_t size) {
    for (const uint8_t* end = source + size; source != end;) {
        __m128i words[kWordsPerStep];
        for (__m128i& word : words) {
            word = _mm_load_si128(reinterpret_cast<const __m128i*>(source));
            source += sizeof word;
        }
        for (const __m128i& word : words) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), word);
            destination += sizeof word;
        }
    }
    _mm_sfence();
}

}  // namespace

void fastCopy(uint8_t* destination, const uint8_t* source, size_t size) {
    const size_t head = std::min(bytesToAlignment(source), size);
    const size_t blocks = (size - head) / kBlock * kBlock;
    std::memcpy(destination, source, head);
    if (blocks != 0) {
        const auto copyBlocks =
            bytesToAlignment(destination + head) == 0 ? copyBlocksPastCache : copyBlocksUnaligned;
        copyBlocks(destination + head, source + head, blocks);
    }
    const size_t done = head + blocks;
    std::memcpy(destination + done, source + done, size - done);
}

void flipCopy(uint8_t* destination, const uint8_t* source, size_t size, size_t lineLength) {
    for (size_t i = 0; i < size / lineLength; ++i) {
        fastCopy(destination + i * lineLength, source + size - (i + 1) * lineLength, lineLength);
    }
}

}  // namespace filterutils
