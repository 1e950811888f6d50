/*
 * Holds the Linux paths of the platform. The constructor resolves the XDG config and data folders
 * and the default lock folder into public fields that tests may repoint. The data directory is one
 * INI key in a file below configHome. ConfigFile reads configHome on each call, so a changed field
 * takes effect at once. The locale comes from environment variables, and instance slots come from
 * InstanceLock in lockDirectory.
 */
#include "runtime/DesktopPlatform.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <cstdlib>

namespace vadrix {

namespace {

// An XDG base directory: the variable when it holds an absolute path, else the fallback
// below the home directory.
std::filesystem::path XdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // An empty or relative value is ignored in favour of HOME/fallback, and without HOME, of
    // /tmp/fallback.
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / fallback;
}

constexpr const char* kDataDirectoryKey = "DataDirectory";

}  // namespace

DesktopPlatform::DesktopPlatform()
    : configHome(XdgDirectory("XDG_CONFIG_HOME", ".config")),
      dataHome(XdgDirectory("XDG_DATA_HOME", ".local/share")),
      lockDirectory(InstanceLock::DefaultDirectory()) {}

std::filesystem::path DesktopPlatform::ExecutablePath() {
    // Before a QCoreApplication exists, the path comes from /proc/self/exe; if that read fails,
    // the result is an empty path.
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::filesystem::path DesktopPlatform::ConfigFile() const {
    return configHome / "Tavrel" / "DemoQ5.conf";
}

std::string DesktopPlatform::ReadDataDirectory() {
    const QSettings conf(QString::fromStdString(ConfigFile().string()), QSettings::IniFormat);
    // A missing file or key gives an empty string.
    return conf.value(kDataDirectoryKey).toString().toStdString();
}

void DesktopPlatform::WriteDataDirectory(const std::string& dir) {
    QSettings conf(QString::fromStdString(ConfigFile().string()), QSettings::IniFormat);
    conf.setValue(kDataDirectoryKey, QString::fromStdString(dir));
    // sync writes the file right away instead of leaving it to the destructor.
    conf.sync();
}

std::filesystem::path DesktopPlatform::ApplicationDataFolder() {
    return dataHome;
}

std::vector<std::string> DesktopPlatform::ProgramFilesFolders() {
    return {"/usr/", "/opt/"};
}

std::string DesktopPlatform::LocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty is skipped; if none is set, the result is an empty
        // string.
        if (value != nullptr && value[0] != '\0') return value;
    }
    return {};
}

int DesktopPlatform::AcquireInstanceSlot() {
    return lock_.Acquire(lockDirectory);
}

}  // namespace vadrix
