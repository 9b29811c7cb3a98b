#pragma once
// Finding a zip archive inside a path: "/b/arch.zip/sub/a.txt" is the member "sub/a.txt" of "/b/arch.zip".
// The one rule for such paths, for the engine and its front ends alike.
#include <string>

namespace qv {

// True when a component of `zipPath` has the extension "zip" (any case): `zipPath` then becomes the
// archive's path and `member` the rest inside it (empty for the archive itself). Otherwise false,
// `member` empty and `zipPath` unchanged. A pure text operation on the last such component.
bool SplitZipPath(std::string& zipPath, std::string& member);

// As SplitZipPath, but read against the disk: the archive is the longest leading part with the
// extension "zip" that exists and is no folder (links followed), so a member of an archive may be
// named "x.zip" too. When no such part exists, the last part with the extension that is not an
// existing folder is taken (a backup folder may be named "photos.zip"), so a missing archive is
// still reported as one.
bool SplitZipPathOnDisk(std::string& zipPath, std::string& member);

}  // namespace qv
