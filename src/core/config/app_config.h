#pragma once

#include <QString>

// Build-time configuration of the classroom server. Nothing here can change at
// run time: the origin comes from the build (CMake's SORVALY_SERVER_ORIGIN), the
// object store's domain too (SORVALY_OBJECT_STORE_DOMAIN).
class AppConfig
{
public:
    AppConfig() = delete;

    // Scheme, host and (only when needed) port of the classroom server, without a path.
    static QString serverOrigin();
    // serverOrigin() + "/api/v0": the base of every REST path.
    static QString apiBaseUrl();
    // Turns a server-given WebSocket path into an absolute ws/wss URL on the
    // host of `origin` (wss for an https origin).
    static QString wsUrlFromPath(const QString &origin, const QString &path);
    // Public domain of the cloud object store that holds question images.
    static QString objectStorePublicDomain();
};
