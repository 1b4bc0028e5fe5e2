#pragma once

#include <QString>

// Turns an image reference of a question (a bare file name, a server path, a
// protocol-relative or absolute URL, or an image-proxy path) into a URL the
// client can load, or the empty text for a blank reference. Images on the object
// store's internal endpoints are reached through the classroom server's image
// proxy. Uses the build's server origin and object-store domain.
QString resolveQuestionImageUrl(const QString &reference);

// The same rule for any server origin (trailing slashes ignored) and object-store domain.
QString resolveQuestionImageUrl(const QString &reference, const QString &origin, const QString &objectStoreDomain);
