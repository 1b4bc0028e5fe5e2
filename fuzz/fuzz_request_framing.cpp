// Fuzz target for the server's reading of HTTP request heads. The first byte
// sets the body cap (low four bits) and the size of the pieces the stream
// arrives in (high four bits); the rest is the byte stream of one connection.
// However the stream is cut into pieces, the framing must come to the same
// result as when it arrives in one piece, and never point past what arrived.

#include "http/request_framing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using server::RequestFraming;

bool sameRefusal(const std::optional<server::ApiError> &a, const std::optional<server::ApiError> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->status == b->status && a->code == b->code);
}

[[noreturn]] void report(const char *what, QByteArrayView stream)
{
    std::fprintf(stderr, "%s for the stream:\n%.*s\n", what, int(stream.size()), stream.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qint64 maxBodyBytes = 4 * (data[0] & 0x0f);
    const qsizetype pieceBytes = 1 + (data[0] >> 4);
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    RequestFraming whole(maxBodyBytes);
    whole.follow(stream);
    RequestFraming pieces(maxBodyBytes);
    for (qsizetype at = 0; at < stream.size(); at += pieceBytes)
        pieces.follow(stream.sliced(at, std::min(pieceBytes, stream.size() - at)));

    if (whole.phase() != pieces.phase() || whole.passedHeads() != pieces.passedHeads()
        || whole.requestStart() != pieces.requestStart() || !sameRefusal(whole.refusal(), pieces.refusal()))
        report("the pieces were framed differently", stream);
    if (whole.requestStart() > stream.size())
        report("the request begins past the stream's end", stream);
    if ((whole.phase() == RequestFraming::Phase::refused) != whole.refusal().has_value())
        report("a refusal without its reason, or a reason without a refusal", stream);
    return 0;
}
