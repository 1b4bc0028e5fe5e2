#include "wire/json/json_numbers.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define SORVALY_JSON_NUMBERS_SSE2 1
#endif

namespace json {
namespace {

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A byte that can be part of a number text.
constexpr bool isNumberByte(char c)
{
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

#ifdef SORVALY_JSON_NUMBERS_SSE2
// The block pass reads 64 bytes at a time: bit i of each mask for byte i.
struct BlockMasks
{
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t numberBytes = 0; // '+', '-', '.', '/', digits, 'e', 'E' ('/' never stands outside a string)
    std::uint64_t exponentMarks = 0; // 'e', 'E'
};

// The masks of 16 bytes, at bit `shift` on.
inline void addSse2Masks(BlockMasks &masks, const char *bytesAt, int shift)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytesAt));
    const __m128i exponent = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    // '-' '.' '/' and the digits are 0x2d to 0x39; bytes from 0x80 compare as negative.
    const __m128i range = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x2c)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x3a)));
    const __m128i number = _mm_or_si128(_mm_or_si128(range, exponent), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')));
    const auto bitsOf = [](__m128i mask) { return std::uint64_t(std::uint16_t(_mm_movemask_epi8(mask))); };
    masks.quotes |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))) << shift;
    masks.backslashes |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))) << shift;
    masks.numberBytes |= bitsOf(number) << shift;
    masks.exponentMarks |= bitsOf(exponent) << shift;
}

inline BlockMasks sse2Masks(const char *block)
{
    BlockMasks masks;
    addSse2Masks(masks, block, 0);
    addSse2Masks(masks, block + 16, 16);
    addSse2Masks(masks, block + 32, 32);
    addSse2Masks(masks, block + 48, 48);
    return masks;
}

// Bit i set when byte i is inside a string, its opening quote included.
inline std::uint64_t prefixXor(std::uint64_t bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// Whether the bits have a run longer than kMaxKeptNumberBytes: bit i of `run`
// is set while a run of at least 2, 4, ..., 32, 33 set bits starts at bit i.
inline bool hasRunOverKeptLength(std::uint64_t bits)
{
    static_assert(kMaxKeptNumberBytes == 32, "the steps below measure runs of 33");
    std::uint64_t run = bits & (bits >> 1);
    run &= run >> 2;
    run &= run >> 4;
    run &= run >> 8;
    run &= run >> 16;
    run &= run >> 1;
    return run != 0;
}

// Whether the number whose exponent mark is at `mark` is kept: the number
// runs on both sides of it as far as bytes of a number go.
bool exponentNumberKept(const char *begin, std::size_t size, std::size_t mark)
{
    std::size_t first = mark;
    while (first > 0 && mark - first <= kMaxKeptNumberBytes && isNumberByte(begin[first - 1]))
        --first;
    std::size_t end = mark + 1;
    while (end < size && end - first <= kMaxKeptNumberBytes && isNumberByte(begin[end]))
        ++end;
    return isKeptNumberText(std::string_view(begin + first, end - first));
}

// hasOnlyKeptNumbers() for valid JSON, 64 bytes at a time. The strings are
// found from the quotes that are not escaped. Outside them, a number longer
// than any kept one is a run of number bytes as long, and only a number with
// an exponent (an 'e' or 'E' right after a byte of a number: those of true
// and false follow letters) is read in full; any other number of valid JSON
// short enough is kept, its decimal exponent below its length.
bool allNumbersKeptSse2(std::string_view text)
{
    const char *const begin = text.data();
    const std::size_t size = text.size();
    std::uint64_t inString = 0; // all ones while a string runs on from the block before
    bool escapeCarried = false; // the block before ended in a backslash that escapes this block's first byte
    std::uint64_t numberCarried = 0; // bit 0: the block before ended in a number byte
    std::size_t runCarried = 0; // the number bytes that ended the block before
    char tail[64];
    for (std::size_t at = 0; at < size; at += 64) {
        const char *block = begin + at;
        if (size - at < 64) {
            std::memset(tail, ' ', sizeof tail);
            std::memcpy(tail, block, size - at);
            block = tail;
        }
        const BlockMasks masks = sse2Masks(block);
        std::uint64_t escaped = escapeCarried ? 1 : 0;
        escapeCarried = false;
        // An escaped backslash escapes nothing; backslashes are rare, so they are followed one by one.
        for (std::uint64_t escaping = masks.backslashes & ~escaped; escaping != 0;) {
            const int index = std::countr_zero(escaping);
            if (index == 63) {
                escapeCarried = true;
                break;
            }
            const std::uint64_t next = std::uint64_t(2) << index;
            escaped |= next;
            escaping &= ~((next >> 1) | next);
        }
        const std::uint64_t strings = prefixXor(masks.quotes & ~escaped) ^ inString;
        inString = std::uint64_t(std::int64_t(strings) >> 63);
        const std::uint64_t numbers = masks.numberBytes & ~strings;
        for (std::uint64_t marks = masks.exponentMarks & numbers & ((numbers << 1) | numberCarried); marks != 0;
             marks &= marks - 1) {
            if (!exponentNumberKept(begin, size, at + std::size_t(std::countr_zero(marks))))
                return false;
        }
        // Runs longer than kMaxKeptNumberBytes: across the block boundary, then within the block.
        const std::size_t leading = std::size_t(std::countr_one(numbers));
        if (runCarried + leading > kMaxKeptNumberBytes)
            return false;
        if (hasRunOverKeptLength(numbers))
            return false;
        // Not the whole block, or it would have been refused above.
        runCarried = std::size_t(std::countl_one(numbers));
        numberCarried = numbers >> 63;
    }
    return true;
}

#endif

// Every number of the text read one by one, strings skipped: the reference for the passes above.
bool numbersKeptOneByOne(std::string_view text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            for (++p; p < end && *p != '"'; ++p) {
                if (*p == '\\')
                    ++p; // the escaped byte, which may be a quote
            }
            ++p; // the closing quote
            continue;
        }
        if (c == '-' || isDigit(c)) {
            const char *const start = p;
            while (p < end && isNumberByte(*p))
                ++p;
            if (!isKeptNumberText(std::string_view(start, std::size_t(p - start))))
                return false;
            continue;
        }
        ++p; // structural, white space or part of true, false, null
    }
    return true;
}

} // namespace

bool isKeptNumberText(std::string_view number)
{
    if (number.empty() || number.size() > kMaxKeptNumberBytes)
        return false;
    const char *p = number.data();
    const char *const end = p + number.size();
    if (*p == '-')
        ++p;
    if (p == end || !isDigit(*p))
        return false;
    bool nonzero = false;
    int decimalExponent = 0;
    if (*p == '0') {
        ++p; // a lone zero: JSON has no leading zeros
    } else {
        const char *const digits = p;
        while (p < end && isDigit(*p))
            ++p;
        nonzero = true;
        decimalExponent = int(p - digits) - 1;
    }
    if (p < end && *p == '.') {
        const char *const digits = ++p;
        for (; p < end && isDigit(*p); ++p) {
            if (!nonzero && *p != '0') {
                nonzero = true;
                decimalExponent = -int(p - digits) - 1;
            }
        }
        if (p == digits)
            return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        const char *const digits = p;
        int exponent = 0;
        for (; p < end && isDigit(*p); ++p) {
            if (std::size_t(p - digits) == kMaxKeptExponentDigits)
                return false;
            exponent = exponent * 10 + (*p - '0');
        }
        if (p == digits)
            return false;
        decimalExponent += negative ? -exponent : exponent;
    }
    if (p != end)
        return false;
    return !nonzero || (decimalExponent >= kMinKeptDecimalExponent && decimalExponent <= kMaxKeptDecimalExponent);
}

bool hasOnlyKeptNumbers(std::string_view jsonText)
{
#ifdef SORVALY_JSON_NUMBERS_SSE2
    return allNumbersKeptSse2(jsonText);
#else
    return numbersKeptOneByOne(jsonText);
#endif
}

namespace detail {

std::vector<NumberScan> numberScans()
{
    std::vector<NumberScan> scans{{"one by one", numbersKeptOneByOne}};
#ifdef SORVALY_JSON_NUMBERS_SSE2
    scans.push_back({"SSE2 blocks", allNumbersKeptSse2});
#endif
    return scans;
}

} // namespace detail

} // namespace json
