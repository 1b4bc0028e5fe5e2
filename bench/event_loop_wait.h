#pragma once

#include <chrono>
#include <functional>

// The benchmarks' waits: the event loop runs asleep between events, so the
// benchmark's own process takes no CPU from the server it measures.

// Runs the event loop until done() holds; false once the limit has passed.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(120));
// Runs the event loop for the span.
void runFor(std::chrono::milliseconds span);
