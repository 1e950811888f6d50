#include "app/ChosenLog.h"

#include "app/Context.h"

namespace vadrix {

bool OpenChosenLog(Context& ctx, const std::filesystem::path& file) {
    // A refused file leaves the log in use open; a file that could only be begun anew (it
    // cannot be written) is the log from now on all the same.
    if (!ctx.log.Open(file, false) && ctx.log.FilePath() != file) return false;
    ctx.log.ClearQueue();
    ctx.run.LogFromFile = false;
    return true;
}

}  // namespace vadrix
