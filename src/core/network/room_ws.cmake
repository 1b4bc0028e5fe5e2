# The room WebSocket client: envelope, broadcast stream and connection.
target_sources(sorvaly_core PRIVATE
  network/event_stream.h
  network/ws_envelope.h network/ws_envelope.cpp
  network/room_ws_client.h network/room_ws_client.cpp)
