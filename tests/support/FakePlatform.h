/*
 * A Platform whose answers are plain public fields. Each override returns its field, and
 * WriteDataDirectory stores into the same field ReadDataDirectory returns, so a test sets fields
 * before the code asks and reads them afterwards.
 */
#pragma once
// A platform whose folders and stored values the test chooses.

#include <filesystem>
#include <string>
#include <vector>

#include "common/Platform.h"

namespace vadrix::testing {

class FakePlatform : public Platform {
  public:
    std::filesystem::path ExecutablePath() override { return executable; }
    std::string ReadDataDirectory() override { return storedDataDirectory; }
    void WriteDataDirectory(const std::string& dir) override { storedDataDirectory = dir; }
    std::filesystem::path ApplicationDataFolder() override { return applicationData; }
    std::vector<std::string> ProgramFilesFolders() override { return programFolders; }
    int AcquireInstanceSlot() override { return slot; }
    std::string LocaleName() override { return locale; }

    std::filesystem::path executable;
    std::string storedDataDirectory;
    std::filesystem::path applicationData;
    // These defaults, two program folders, slot 1 and this locale, hold unless a test sets others.
    std::vector<std::string> programFolders{"/usr/", "/opt/"};
    int slot = 1;
    std::string locale = "en_US.UTF-8";
};

}  // namespace vadrix::testing
