#pragma once

// The keys of the room protocol, spelt once for the server that writes them and
// the client that reads them (and the other way round for requests): the REST
// bodies and answers, the room socket's envelope and payloads, and the query
// items of its requests. Bodies and payloads are read and written only by the
// records of this folder; query items are looked up by these names.
namespace room_key {

// The room socket's envelope.
inline constexpr char type[] = "type";
inline constexpr char payload[] = "payload";
inline constexpr char ts[] = "ts";

// Rooms and members.
inline constexpr char roomId[] = "room_id";
inline constexpr char code[] = "code";
inline constexpr char wsUrl[] = "ws_url";
inline constexpr char status[] = "status";
inline constexpr char role[] = "role";
inline constexpr char clientId[] = "client_id";
inline constexpr char clientIds[] = "client_ids";
inline constexpr char displayName[] = "display_name";
inline constexpr char memberCount[] = "member_count";
inline constexpr char memberDisplayNames[] = "member_display_names";
inline constexpr char protocolVersion[] = "protocol_version";
inline constexpr char capabilities[] = "capabilities";
inline constexpr char whiteboardProvider[] = "whiteboard_provider";
inline constexpr char focusedStudentClientId[] = "focused_student_client_id";

// Stroke pages.
inline constexpr char studentClientId[] = "student_client_id";
inline constexpr char pageIndex[] = "page_index";
inline constexpr char revision[] = "revision";
inline constexpr char strokes[] = "strokes";
inline constexpr char pages[] = "pages";
inline constexpr char currentPageIndex[] = "current_page_index";
inline constexpr char maxWhiteboardPages[] = "max_whiteboard_pages";
inline constexpr char maxPages[] = "max_pages";
inline constexpr char collaborationEnabled[] = "collaboration_enabled";
inline constexpr char enabled[] = "enabled";
inline constexpr char cleared[] = "cleared";
inline constexpr char scope[] = "scope";

// Questions.
inline constexpr char currentQuestion[] = "current_question";
inline constexpr char isVisible[] = "is_visible";
inline constexpr char itemId[] = "item_id";
inline constexpr char snapshot[] = "snapshot";
inline constexpr char stem[] = "stem";
inline constexpr char stemPreview[] = "stem_preview";
inline constexpr char stemImages[] = "stem_images";
inline constexpr char options[] = "options";
inline constexpr char stemLatex[] = "stem_latex";
inline constexpr char optionsLatex[] = "options_latex";
inline constexpr char studentQuestions[] = "student_questions";
inline constexpr char myStudentQuestion[] = "my_student_question";
inline constexpr char myStudentWhiteboardPages[] = "my_student_whiteboard_pages";

// Scores.
inline constexpr char score[] = "score";
inline constexpr char scores[] = "scores";
inline constexpr char myScores[] = "my_scores";
inline constexpr char comment[] = "comment";
inline constexpr char scoredAt[] = "scored_at";
inline constexpr char studentDisplayName[] = "student_display_name";

// The question bank.
inline constexpr char id[] = "id";
inline constexpr char items[] = "items";
inline constexpr char subject[] = "subject";
inline constexpr char difficulty[] = "difficulty";
inline constexpr char keyword[] = "keyword";
inline constexpr char page[] = "page";
inline constexpr char pageSize[] = "page_size";
inline constexpr char total[] = "total";

// The interactive whiteboard's tokens and images.
inline constexpr char agoraWhiteboards[] = "agora_whiteboards";
inline constexpr char sharedUuid[] = "shared_uuid";
inline constexpr char answerUuids[] = "answer_uuids";
inline constexpr char appIdentifier[] = "app_identifier";
inline constexpr char uuid[] = "uuid";
inline constexpr char roomToken[] = "room_token";
inline constexpr char uid[] = "uid";
inline constexpr char region[] = "region";
inline constexpr char writable[] = "writable";
inline constexpr char image[] = "image";
inline constexpr char width[] = "width";
inline constexpr char height[] = "height";

// Refusals: a REST answer's error object and the socket's error event.
inline constexpr char error[] = "error";
inline constexpr char message[] = "message";
inline constexpr char refusedType[] = "refused_type";

} // namespace room_key
