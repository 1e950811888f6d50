/*
 * Builds the paths of the program's data files and decides at start-up which folder holds them.
 * Each file name comes from the text table: a base text, an instance suffix, the day for a daily
 * log, then the next text as the extension, all below run.DataDirectory. LoadSettingsAndDataDir
 * first tries the stored data directory, then a hint in a settings file read from the program
 * directory, and otherwise creates its own folder below the user's application data and copies the
 * old log and send telegram file into it. SaveSettings stores the directory through the platform
 * and empties the hint in the settings file.
 */
#include "app/DataFiles.h"

#include <cctype>
#include <cstdio>

#include "common/FileWrite.h"
#include "common/TextIds.h"

namespace vadrix {

namespace {

// Instance 1 gets no suffix and instance 2 gets "2", so two running copies write separate files
// with the same base names.
std::string InstanceSuffix(const Context& ctx) {
    return ctx.run.InstanceNumber != 1 ? std::to_string(ctx.run.InstanceNumber) : std::string();
}

bool IsDirectory(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

// The directory part of a stored hint: up to and including its last delimiter.
std::filesystem::path DirectoryPart(const std::string& hint) {
    // Only '/' counts as a delimiter; a hint without one gives an empty path, which IsDirectory
    // then rejects.
    const std::size_t slash = hint.find_last_of('/');
    if (slash == std::string::npos) return {};
    return hint.substr(0, slash + 1);
}

std::filesystem::path WithTrailingSlash(std::filesystem::path p) {
    if (!p.empty() && !p.string().ends_with('/')) p += "/";
    return p;
}

}  // namespace

std::filesystem::path TextPath(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}

// Example: instance 2 with the daily log option on the 7th gives base + "2" + "07" + extension;
// "%.2d" pads the day to two digits.
std::filesystem::path DataFileName(const Context& ctx, int n) {
    std::string name = Cp1252ToUtf8(ctx.Txt(n)) + InstanceSuffix(ctx);
    if (n == txt::kLogFileName && ctx.settings.Option(TSettings::kOptDailyLog)) {
        char day[8];
        std::snprintf(day, sizeof day, "%.2d", ctx.clock.Now().day);
        name += day;
    }
    name += Cp1252ToUtf8(ctx.Txt(n + 1));
    return ctx.run.DataDirectory / name;
}

std::filesystem::path DataFileBase(const Context& ctx, int n) {
    return ctx.run.DataDirectory / TextPath(ctx.Txt(n));
}

bool CopyDataFile(Context& ctx, const std::filesystem::path& source,
                  const std::filesystem::path& destination) {
    std::error_code ec;
    // Copying a file onto itself or from a missing source is skipped and reported as false.
    if (source == destination || !std::filesystem::exists(source, ec)) return false;
    ctx.ui.SetWaitCursor(true);
    const bool ok = CopyWholeFile(source, destination);
    ctx.ui.SetWaitCursor(false);
    return ok;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // equivalent needs both paths to exist; otherwise the normalized weakly canonical forms are
    // compared, so a folder not yet created can still match.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto place = [](const std::filesystem::path& p) {
        std::error_code e;
        return std::filesystem::weakly_canonical(p, e).lexically_normal();
    };
    return place(a) == place(b);
}

// A case-insensitive prefix test: dir lies inside a folder when it begins with that folder's
// characters.
bool InsideProgramFolders(const std::string& dir, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (dir.size() < folder.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < folder.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(dir[i])) ==
                   std::tolower(static_cast<unsigned char>(folder[i]));
        if (same) return true;
    }
    return false;
}

namespace {

// A stored settings file keeps its values; without one the program starts with the
// defaults of a new file, in the language of the user's locale.
bool ReadSettingsOrStartNew(Context& ctx, Platform& platform) {
    // DataFileName uses run.DataDirectory, so the caller must set the directory before this reads
    // the settings from it.
    if (ReadSettingsFile(DataFileName(ctx, txt::kSettingsFileName), ctx.settings)) return true;
    ctx.settings.Language = LanguageOfLocale(platform.LocaleName());
    return false;
}

}  // namespace

void LoadSettingsAndDataDir(Context& ctx, Platform& platform) {
    TRunState& run = ctx.run;
    const std::string stored = platform.ReadDataDirectory();
    if (IsDirectory(stored)) {
        run.DataDirectory = WithTrailingSlash(stored);
        ReadSettingsOrStartNew(ctx, platform);
        return;
    }

    // The settings are read from the program directory here, because no stored data directory
    // exists.
    run.DataDirectory = run.ProgramDirectory;
    if (ReadSettingsOrStartNew(ctx, platform)) {
        const std::filesystem::path hinted =
            DirectoryPart(StoredFileName(ctx.settings.DataDirHint).string());
        if (IsDirectory(hinted) &&
            !InsideProgramFolders(hinted.string(), platform.ProgramFilesFolders())) {
            run.DataDirectory = hinted;
            return;
        }
    }

    // First run: a data folder of our own below the user's application data.
    const std::filesystem::path oldLog = DataFileName(ctx, txt::kLogFileName);
    const std::filesystem::path oldAux = DataFileName(ctx, txt::kSendFileName);
    const std::filesystem::path ownDir =
        WithTrailingSlash(platform.ApplicationDataFolder() / "Tavrel" / "DemoQ5");
    std::error_code ec;
    std::filesystem::create_directories(ownDir, ec);
    // When the folder cannot be made, the program directory stays the data directory and nothing
    // is copied.
    if (!IsDirectory(ownDir)) {
        run.DataDirectory = run.ProgramDirectory;
        return;
    }
    run.DataDirectory = ownDir;
    run.LogFilePath = DataFileName(ctx, txt::kLogFileName);
    run.AuxFilePath = DataFileName(ctx, txt::kSendFileName);
    // The full name goes into the settings, so the next start finds the send telegram file even
    // from another folder.
    StoreFileName(ctx.settings.AuxFileName, run.AuxFilePath);
    // Files found in the new folder are newer than the program folder's: never overwrite them.
    if (!std::filesystem::exists(run.LogFilePath, ec)) CopyDataFile(ctx, oldLog, run.LogFilePath);
    if (!std::filesystem::exists(run.AuxFilePath, ec)) CopyDataFile(ctx, oldAux, run.AuxFilePath);
}

bool SaveSettings(Context& ctx, Platform& platform) {
    platform.WriteDataDirectory(ctx.run.DataDirectory.string());
    TSettings& s = ctx.settings;
    StoreFileName(s.AuxFileName, ctx.run.AuxFilePath);
    // The directory now reaches the next start through the platform store, so the settings file
    // carries no hint.
    s.DataDirHint.assign("");
    s.RecordSize = TSettings::kSize;
    s.RecordVersion = TSettings::kVersion;
    return WriteSettingsFile(DataFileName(ctx, txt::kSettingsFileName), s);
}

}  // namespace vadrix
