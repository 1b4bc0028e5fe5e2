/*
 * Prints an exception's text to stderr; builds with QT_NO_DEBUG do so only when an environment
 * variable is set and not empty.
 */
#include "core/uncaught_error.h"

#include <QtGlobal>

#include <cstdio>
#include <exception>

void reportUncaughtError(std::exception_ptr error) noexcept
{
#ifdef QT_NO_DEBUG
    if (qEnvironmentVariableIsEmpty("SORVALY_REPORT_UNCAUGHT")) {
        Q_UNUSED(error);
        return;
    }
#endif
    try {
        // Rethrowing gives typed access to the exception.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "uncaught error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "uncaught error of unknown type\n");
    }
}
