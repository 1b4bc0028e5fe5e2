#pragma once

#include "wire/records/whiteboard_role.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

// The store cannot be created, read or written. The message says which, and
// where, in words a user can act on.
class PreferencesError : public std::runtime_error
{
public:
    explicit PreferencesError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The program's persistent local state: the teacher-side client id, the role and
// room code last used on the home page, and the privacy consent record.
//
// Every AppPreferences of the process shares one store (one QSettings over one
// INI file in the per-user configuration directory), so a value written through
// one object is visible through all others. The file holds the client id, which
// the server treats as a credential: it is kept readable by its owner only.
//
// Reads come from the store's in-memory copy. Writes are synced to disk at once;
// a write that cannot be persisted throws PreferencesError.
class AppPreferences
{
public:
    // The version of the privacy policy the program currently asks consent for.
    static constexpr QLatin1StringView currentPolicyVersion{"0.0.1plus-1"};

    // Opens the shared store, loading it on first use in the process.
    // Throws PreferencesError when the store cannot be created or read.
    static QCoro::Task<std::shared_ptr<AppPreferences>> open();

    // The file behind the store: "preferences.ini" in the store directory.
    static QString storeFilePath();
    // Keeps the store in `directory` instead of the per-user configuration
    // directory (the program's --profile option); an empty text goes back to
    // the default. Takes effect at the next open() that loads the store.
    static void setStoreDirectory(const QString &directory);

    // The stored client id, or a new random UUID v4 that is stored first.
    QCoro::Task<QString> getOrCreateClientId();

    std::optional<WhiteboardRole> savedHomeRole() const;
    QCoro::Task<> saveHomeRole(WhiteboardRole role);

    std::optional<QString> lastRoomCode() const;
    QCoro::Task<> saveLastRoomCode(QString code);

    // Whether the current policy version has been accepted (see the .cpp).
    bool hasConsent() const;
    // Records acceptance of the current policy version: version, moment (UTC) and the legacy flag.
    QCoro::Task<> acceptPrivacyConsent();

private:
    explicit AppPreferences(std::shared_ptr<QSettings> store);

    void write(const QString &key, const QVariant &value);

    std::shared_ptr<QSettings> m_store;
};
