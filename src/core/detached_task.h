#pragma once

#include "core/uncaught_error.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace detail {

template<typename T>
QCoro::Task<> reportingFailures(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

} // namespace detail

// Runs a task that nobody awaits: it goes on by itself and cleans up when done;
// whatever it throws goes to reportUncaughtError. Its result is dropped.
template<typename T>
void startDetached(QCoro::Task<T> task)
{
    detail::reportingFailures(std::move(task));
}
