#include "core/persistence/app_preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString clientIdKey = QStringLiteral("client_id");
const QString homeRoleKey = QStringLiteral("home_role");
const QString lastRoomCodeKey = QStringLiteral("last_room_code");
const QString consentVersionKey = QStringLiteral("privacy_consent_version");
const QString consentAtKey = QStringLiteral("privacy_consent_at");
const QString legacyConsentKey = QStringLiteral("consent_v1");

constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerOnlyDirectory = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates the directory and the file readable by their owner only, before any
// value is written. QSettings rewrites the file through a temporary file that
// takes over the existing file's permissions, so they hold across saves; but it
// would recreate a removed directory and file with the default permissions, so
// every write comes here first.
void prepareOwnerOnlyFile(const QString &filePath)
{
    const QString directory = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(directory) || !QFile::setPermissions(directory, ownerOnlyDirectory))
        throw PreferencesError(QStringLiteral("无法创建偏好设置文件夹 %1").arg(QDir::toNativeSeparators(directory)));

    QFile file(filePath);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
        throw PreferencesError(QStringLiteral("无法创建偏好设置文件 %1").arg(QDir::toNativeSeparators(filePath)));
    file.close();
    if (!QFile::setPermissions(filePath, ownerOnlyFile))
        throw PreferencesError(
            QStringLiteral("无法把偏好设置文件 %1 设为仅本人可读写").arg(QDir::toNativeSeparators(filePath)));
}

// The one store of the process. It lives while any AppPreferences holds it and
// is loaded again from disk by the next open() after that.
std::shared_ptr<QSettings> sharedStore()
{
    static std::weak_ptr<QSettings> current;
    if (auto store = current.lock())
        return store;

    const QString filePath = AppPreferences::storeFilePath();
    prepareOwnerOnlyFile(filePath);
    auto store = std::make_shared<QSettings>(filePath, QSettings::IniFormat);
    if (store->status() != QSettings::NoError)
        throw PreferencesError(QStringLiteral("无法读取偏好设置文件 %1").arg(QDir::toNativeSeparators(filePath)));
    current = store;
    return store;
}

} // namespace

PreferencesError::PreferencesError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

AppPreferences::AppPreferences(std::shared_ptr<QSettings> store)
    : m_store(std::move(store))
{
}

QCoro::Task<std::shared_ptr<AppPreferences>> AppPreferences::open()
{
    co_return std::shared_ptr<AppPreferences>(new AppPreferences(sharedStore()));
}

namespace {

// The directory chosen with setStoreDirectory, empty for the default.
QString &chosenStoreDirectory()
{
    static QString directory;
    return directory;
}

} // namespace

QString AppPreferences::storeFilePath()
{
    const QString &chosen = chosenStoreDirectory();
    const QString directory = chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                               : chosen;
    return directory + QStringLiteral("/preferences.ini");
}

void AppPreferences::setStoreDirectory(const QString &directory)
{
    chosenStoreDirectory() = directory.isEmpty() ? QString() : QDir(directory).absolutePath();
}

QCoro::Task<QString> AppPreferences::getOrCreateClientId()
{
    const QString stored = m_store->value(clientIdKey).toString();
    if (!stored.isEmpty())
        co_return stored;

    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
    write(clientIdKey, created);
    co_return created;
}

std::optional<WhiteboardRole> AppPreferences::savedHomeRole() const
{
    return whiteboardRoleFromWire(m_store->value(homeRoleKey).toString());
}

QCoro::Task<> AppPreferences::saveHomeRole(WhiteboardRole role)
{
    write(homeRoleKey, whiteboardRoleToWire(role));
    co_return;
}

std::optional<QString> AppPreferences::lastRoomCode() const
{
    if (!m_store->contains(lastRoomCodeKey))
        return std::nullopt;
    return m_store->value(lastRoomCodeKey).toString();
}

QCoro::Task<> AppPreferences::saveLastRoomCode(QString code)
{
    write(lastRoomCodeKey, code);
    co_return;
}

// A stored version decides on its own: only the current one counts, so a new
// policy version asks again. Installations from before versioned consent only
// hold the legacy flag, which then counts.
bool AppPreferences::hasConsent() const
{
    const QString version = m_store->value(consentVersionKey).toString();
    if (!version.isEmpty())
        return version == currentPolicyVersion;
    return m_store->value(legacyConsentKey).toString() == QLatin1String("true");
}

QCoro::Task<> AppPreferences::acceptPrivacyConsent()
{
    write(consentVersionKey, QString(currentPolicyVersion));
    // Qt keeps milliseconds only, so the fraction always has three digits.
    write(consentAtKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    write(legacyConsentKey, true);
    co_return;
}

void AppPreferences::write(const QString &key, const QVariant &value)
{
    prepareOwnerOnlyFile(m_store->fileName());
    m_store->setValue(key, value);
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        throw PreferencesError(
            QStringLiteral("无法保存偏好设置文件 %1").arg(QDir::toNativeSeparators(m_store->fileName())));
}
