// Fuzz target for the board room protocol's two readers. An even first byte
// gives the rest to the reader of what members send, as the service reads it;
// an odd one to the reader of what the service sends, as the engine reads it.
// Refusing the text (a board refusal, a format error) is the expected outcome
// for bad input.
//
// What the service accepts it sends on in its own form: an operation to the
// other members, the element it adds in later scenes, a live chunk or laser
// position or view relayed. The engine must read each of those; a refusal there is a
// finding, as is a crash or a sanitizer report.

#include "wire/board/board_errors.h"
#include "wire/board/board_frame_reader.h"
#include "wire/board/board_frame_writer.h"
#include "wire/records/board_limits.h"
#include "wire/util/overloaded.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kMember = QStringLiteral("fuzz-member");

void engineMustRead(BoardFrameReader &engine, const QByteArray &frame)
{
    try {
        (void)engine.readServiceFrame(frame);
    } catch (const json::FormatError &error) {
        std::fprintf(stderr, "the engine refused what the service sends (%s):\n%s\n", error.what(), frame.constData());
        std::abort();
    }
}

void checkWhatTheServiceSendsOn(BoardFrameReader &engine, const MemberFrame &frame)
{
    std::visit(Overloaded{
                   [&](const board_frame::Op &op) {
                       engineMustRead(engine, acceptedFrameJson(1, op.id, kMember, operationJson(op.op)));
                       if (const auto *add = std::get_if<AddOp>(&op.op)) {
                           std::size_t next = 0;
                           engineMustRead(
                               engine,
                               sceneFrameJson({elementJson(*add->element, 1)}, next, board_limits::kFrameCapBytes));
                       }
                   },
                   [&](const board_frame::Live &live) {
                       engineMustRead(engine, frameJson(board_frame::Relayed<board_frame::Live>{kMember, live}));
                   },
                   [&](const board_frame::LiveEnd &end) {
                       engineMustRead(engine, frameJson(board_frame::Relayed<board_frame::LiveEnd>{kMember, end}));
                   },
                   [&](const board_frame::Laser &laser) {
                       engineMustRead(engine, frameJson(board_frame::Relayed<board_frame::Laser>{kMember, laser}));
                   },
                   [&](const board_frame::View &view) {
                       engineMustRead(engine, frameJson(board_frame::Relayed<board_frame::View>{kMember, view}));
                   },
                   [](const auto &) {},
               },
               frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static BoardFrameReader service(board_limits::kHardFrameBytes);
    static BoardFrameReader engine(board_limits::kFrameCapBytes);
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        std::optional<MemberFrame> frame;
        try {
            frame = service.readMemberFrame(text, kMember);
        } catch (const BoardRefusal &) {
            return 0;
        }
        checkWhatTheServiceSendsOn(engine, *frame);
    } else {
        try {
            (void)engine.readServiceFrame(text);
        } catch (const json::FormatError &) {
            // Refusing bad input is the expected outcome.
        }
    }
    return 0;
}
