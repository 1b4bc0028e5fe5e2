#pragma once

// Connection states of a reconnecting WebSocket, in their defined order.
enum class WsConnectionState { disconnected, connecting, connected, reconnecting, failed };
