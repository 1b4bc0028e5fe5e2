#pragma once

#include <QLatin1String>

// The room protocol's levels and capabilities, named once for the server that
// offers them and the client that reads them.
namespace protocol_level {

// The lecture board and the question shown to the whole room.
inline constexpr int roomQuestion = 1;
// Students' own questions and answer boards side by side with the lecture,
// the teacher's focus and patrol, renaming and scores.
inline constexpr int lessonTools = 2;
// Capabilities, questions for several students at once and the scores' CSV file.
inline constexpr int capabilitiesAndExport = 3;
// The level this system speaks and offers by default.
inline constexpr int current = 3;

} // namespace protocol_level

// Capabilities a server of level 3 announces.
namespace capability {

inline constexpr QLatin1String agoraWhiteboard{"agora_whiteboard"};
inline constexpr QLatin1String latexSnapshot{"latex_snapshot"};
inline constexpr QLatin1String batchQuestion{"batch_question"};

} // namespace capability
