#include "app/ChosenLog.h"

#include "app/Context.h"
#include "channel/Channel.h"

namespace vadrix {

bool OpenChosenLog(Context& ctx, const std::filesystem::path& file) {
    // A refused file leaves the log in use open; a file that could only be begun anew (it
    // cannot be written) is the log from now on all the same.
    if (!ctx.log.Open(file, false) && ctx.log.FilePath() != file) return false;
    ctx.log.ClearQueue();
    ctx.run.LogFromFile = false;
    // The header brought the variant the log was recorded in.
    InitChannel(ctx, ctx.emse1);
    InitChannel(ctx, ctx.emse2);
    return true;
}

}  // namespace vadrix
