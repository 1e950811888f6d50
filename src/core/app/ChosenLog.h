#pragma once
// The open-log command once the user has chosen a file and agreed to go offline.

#include <filesystem>

namespace vadrix {

struct Context;

// The chosen file becomes the live log: the channels are set up for the protocol variant of
// its header and the online queue starts empty. False when the file was refused (it is not a
// log): the user has been told, and the log in use stays as it was.
bool OpenChosenLog(Context& ctx, const std::filesystem::path& file);

}  // namespace vadrix
