#pragma once

#include <exception>

// The one place where errors that nobody can handle end up: exceptions caught at
// the entry points of Qt slots, event-stream deliveries and tasks nobody awaits.
// Release builds drop them (the client keeps no log); debug builds and tests print them.
void reportUncaughtError(std::exception_ptr error) noexcept;
