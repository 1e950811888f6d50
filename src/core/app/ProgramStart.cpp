/*
 * Takes the program through start-up and close without needing a window. ReadCommandLine fills a
 * ProgramArguments and also sets the live log path, the log-from-file flag, the switches and the
 * online state, so it must run before OpenStartFiles reads them. OpenStartFiles sets the clock and
 * then loads the send telegram file, the log and the object descriptions, choosing either the
 * named or the stored or default file each time. CheckConfiguredPorts can then force the program
 * offline, and CloseProgram releases ports, log and files at the end.
 */
#include "app/ProgramStart.h"

#include <algorithm>
#include <cctype>

#include "app/DataFiles.h"
#include "app/TimeBase.h"
#include "channel/Channel.h"
#include "common/TextIds.h"
#include "log/SendFile.h"

namespace vadrix {
namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// An empty text never matches, so an empty argument cannot stand for offline or online.
bool SameWord(std::string_view a, std::string_view b) {
    return !b.empty() && Lower(a) == Lower(b);
}

// A switch needs its prefix and at least one letter; any other switch is not consumed and falls
// through to the file and word checks.
bool ReadSwitch(Context& ctx, std::string_view word) {
    if (word.size() < 2 || (word.front() != '-' && word.front() != '/')) return false;
    const std::string s = Lower(word.substr(1));
    if (s == "t") {
        ctx.run.TestMode = true;
        return true;
    }
    if (s == "t2") {
        ctx.run.DisplayTiming = true;
        return true;
    }
    return false;
}

// A stored name wins; only an empty one falls back to the default name in the data directory.
std::filesystem::path StoredOrDefaultSendFile(Context& ctx) {
    const std::filesystem::path stored = StoredFileName(ctx.settings.AuxFileName);
    if (!stored.empty()) return stored;
    return DataFileName(ctx, txt::kSendFileName);
}

std::filesystem::path StoredOrDefaultDescriptions(Context& ctx) {
    const std::filesystem::path stored = StoredFileName(ctx.settings.DescriptionFile);
    if (!stored.empty()) return stored;
    return ctx.run.DataDirectory / TextPath(ctx.Txt(txt::kDescFileName));
}

}  // namespace

// The extension texts carry their dot or not; both are taken.
bool HasExtension(const std::filesystem::path& file, std::string_view ext) {
    // Example: ext "LOG" becomes ".log", and "trace.Log" matches because both sides are lowered.
    std::string want = Lower(ext);
    if (want.empty()) return false;
    if (want.front() != '.') want.insert(want.begin(), '.');
    return Lower(file.extension().string()) == want;
}

ProgramArguments ReadCommandLine(Context& ctx, const std::vector<std::string>& args) {
    ProgramArguments line;
    // The live log is the default; a log file word replaces it, and with several log files the
    // last one wins.
    ctx.run.LogFilePath = DataFileName(ctx, txt::kLogFileName);
    ctx.run.LogFromFile = false;
    for (const std::string& word : args) {
        if (ReadSwitch(ctx, word)) continue;
        // Full names: the send telegram and description files reach the settings, which
        // must still find them when the program next starts in another folder.
        const std::filesystem::path file = FullFileName(word);
        if (HasExtension(file, ctx.Txt(txt::kLogFileExt))) {
            line.logFile = file;
            ctx.run.LogFilePath = file;
            ctx.run.LogFromFile = true;
        } else if (HasExtension(file, ctx.Txt(txt::kSendFileExt))) {
            line.sendFile = file;
        } else if (HasExtension(file, ctx.Txt(txt::kDescFileExt))) {
            line.descriptionFile = file;
        } else if (SameWord(word, ctx.Txt(txt::kOnlineStateBase))) {
            ctx.settings.Online = 0;
            line.onlineWord = true;
        } else if (SameWord(word, ctx.Txt(txt::kOnlineStateBase + 1))) {
            ctx.settings.Online = 1;
            line.onlineWord = true;
        } else {
            line.ignored.push_back(word);
        }
    }
    return line;
}

void OpenStartFiles(Context& ctx, const ProgramArguments& line, Descriptions& descriptions) {
    // Everything stamped from here on, offline too, carries the local time, not the time
    // since the machine started.
    InitClock(ctx);
    const std::filesystem::path sendFile =
        line.sendFile.empty() ? StoredOrDefaultSendFile(ctx) : line.sendFile;
    LoadSendFile(ctx, sendFile);
    // The age check begins the program's own live log anew; a log the user named is the
    // record they want to see and is taken as it is.
    const bool ownLog = line.logFile.empty();
    // Only the program's own log gets the daily age check; a named log is opened as the chosen
    // file.
    ctx.log.Open(ctx.run.LogFilePath, ownLog && ctx.settings.Option(TSettings::kOptDailyLog),
                 ownLog ? OpenIntent::kOwnLog : OpenIntent::kChosenFile);
    // With a named log file, the send telegram file is loaded only once, before the log.
    if (!line.sendFile.empty() && line.logFile.empty()) LoadSendFile(ctx, sendFile);
    const std::filesystem::path desc =
        line.descriptionFile.empty() ? StoredOrDefaultDescriptions(ctx) : line.descriptionFile;
    // The stored name is cleared on failure, so the next start falls back to the default
    // description file.
    if (!LoadDescriptions(ctx, descriptions, desc)) ctx.settings.DescriptionFile.assign("");
}

void CheckConfiguredPorts(Context& ctx, const std::vector<int>& presentPorts) {
    // Port 0 means no port is configured, so it always counts as present.
    const auto present = [&](std::uint32_t port) {
        return port == 0 || std::find(presentPorts.begin(), presentPorts.end(),
                                      static_cast<int>(port)) != presentPorts.end();
    };
    if (!present(ctx.emse1.P.ComNumber) || !present(ctx.emse2.P.ComNumber)) ctx.settings.Online = 0;
}

void CloseProgram(Context& ctx, Platform& platform) {
    ClosePorts(ctx);
    ctx.log.Close();
    // Only a changed send telegram file is written; SaveSettings then stores run.AuxFilePath as
    // its name.
    if (ctx.run.SendFileModified) SaveSendFile(ctx, ctx.run.AuxFilePath);
    SaveSettings(ctx, platform);
}

}  // namespace vadrix
