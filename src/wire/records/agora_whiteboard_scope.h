#pragma once

// The interactive-whiteboard board a token is for: the room's shared lecture
// board or one student's answer board.
enum class AgoraWhiteboardScope { shared, studentAnswer };
