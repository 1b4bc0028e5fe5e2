#pragma once

// The names of the interactive-whiteboard room protocol, spelt once for the
// service and the engine: the keys of its frames, the frame types ("t"), the
// kinds of operations and elements ("k") and the scene forms of a join.
namespace board_key {
inline constexpr char frameType[] = "t";
inline constexpr char kind[] = "k";
inline constexpr char version[] = "v";
inline constexpr char room[] = "room";
inline constexpr char uid[] = "uid";
inline constexpr char token[] = "token";
inline constexpr char since[] = "since";
inline constexpr char seq[] = "seq";
inline constexpr char writable[] = "writable";
inline constexpr char pages[] = "pages";
inline constexpr char page[] = "page";
inline constexpr char scene[] = "scene";
inline constexpr char sceneElements[] = "elements";
inline constexpr char id[] = "id";
inline constexpr char operation[] = "op";
inline constexpr char duplicate[] = "dup";
inline constexpr char element[] = "el";
inline constexpr char author[] = "by";
inline constexpr char points[] = "pts";
inline constexpr char width[] = "w";
inline constexpr char height[] = "h";
inline constexpr char colour[] = "c";
inline constexpr char image[] = "img";
inline constexpr char x[] = "x";
inline constexpr char y[] = "y";
inline constexpr char erased[] = "els";
inline constexpr char of[] = "of";
inline constexpr char restored[] = "restored";
inline constexpr char add[] = "add";
inline constexpr char go[] = "go";
inline constexpr char from[] = "from";
inline constexpr char end[] = "end";
inline constexpr char off[] = "off";
inline constexpr char code[] = "code";
inline constexpr char message[] = "message";
inline constexpr char presenter[] = "presenter";
} // namespace board_key

namespace board_frame_type {
inline constexpr char join[] = "join";
inline constexpr char joined[] = "joined";
inline constexpr char scene[] = "scene";
inline constexpr char synced[] = "synced";
inline constexpr char op[] = "op";
inline constexpr char ack[] = "ack";
inline constexpr char error[] = "error";
inline constexpr char live[] = "live";
inline constexpr char laser[] = "laser";
inline constexpr char ping[] = "ping";
inline constexpr char pong[] = "pong";
inline constexpr char view[] = "view";
} // namespace board_frame_type

namespace board_kind {
inline constexpr char stroke[] = "stroke";
inline constexpr char image[] = "image";
inline constexpr char erase[] = "erase";
inline constexpr char undo[] = "undo";
inline constexpr char redo[] = "redo";
inline constexpr char page[] = "page";
inline constexpr char reset[] = "reset";
} // namespace board_kind

// How a join's scene arrives: whole, or as the operations since the member's last.
namespace board_scene {
inline constexpr char full[] = "full";
inline constexpr char delta[] = "delta";
} // namespace board_scene
