#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace json {

// The number texts that a copy of a sender's JSON keeps as sent. A server that
// passes a record on as its sender spelt it must not pass on a number that a
// reader of the protocol cannot read safely: RapidJSON 1.1.0's reader
// overflows on an exponent near INT_MAX ("0.0000000001e-2147483639",
// CVE-2024-38517), and a text of hundreds of digits costs every reader its
// slow path. A number is kept when its text
//   - has the JSON number grammar,
//   - is at most kMaxKeptNumberBytes bytes long,
//   - has an exponent of at most kMaxKeptExponentDigits digits, if any, and
//   - if its value is not zero, has a decimal exponent (that of its first
//     significant digit: 1933.2 → 3, 0.05 → -2, 1.5e-7 → -7) that a double
//     has, from kMinKeptDecimalExponent to kMaxKeptDecimalExponent.
// Every number json::Writer writes is kept (integers plain, reals as the
// shortest text that reads back: "2.0", "1933.207485", "1e-7",
// "-2.2250738585072014e-308", at most 25 bytes), and so is every number of
// simdjson's own writing ("1e-07", "1e+21"). A text with any other number is
// written anew from its parsed value, so that the number comes out as the
// server writes numbers ("0.0000000001e-2147483639" → "0.0", "1e-400" → "0.0").
inline constexpr std::size_t kMaxKeptNumberBytes = 32;
inline constexpr std::size_t kMaxKeptExponentDigits = 3;
inline constexpr int kMinKeptDecimalExponent = -324; // 4.9e-324, the smallest subnormal
inline constexpr int kMaxKeptDecimalExponent = 308; // 1.8e308, the largest double

// Whether one number text, whole, is in a kept form.
bool isKeptNumberText(std::string_view number);

// Whether every number of a valid JSON text (minified or not) is in a kept
// form. On x86-64 it reads 64 bytes at a time with SSE2 (a 1 MB page of pen
// strokes in about a tenth of a millisecond, against 1.4 ms number by
// number); elsewhere number by number. Of a text that is not valid JSON, a
// number without an exponent is checked for its length only.
bool hasOnlyKeptNumbers(std::string_view jsonText);

namespace detail {

// The ways hasOnlyKeptNumbers() can read a text on this machine, for tests:
// first the reference, which reads every number one by one, then (on x86-64)
// the SSE2 block pass.
struct NumberScan
{
    const char *name;
    bool (*hasOnlyKeptNumbers)(std::string_view jsonText);
};
std::vector<NumberScan> numberScans();

} // namespace detail

} // namespace json
