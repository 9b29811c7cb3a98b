#pragma once
// Finding a zip archive inside a path: "/b/arch.zip/sub/a.txt" is the member "sub/a.txt" of "/b/arch.zip".
#include <string>

namespace qv {

// True when a component of `zipPath` has the extension "zip" (any case): `zipPath` then becomes the
// archive's path and `member` the rest inside it (empty for the archive itself). Otherwise false,
// `member` empty and `zipPath` unchanged. A pure text operation.
bool SplitZipPath(std::string& zipPath, std::string& member);

// As SplitZipPath, but a component that is an existing folder on disk is a folder, not an archive
// (a backup folder may be named "photos.zip"); the search goes on towards the root.
bool SplitZipPathOnDisk(std::string& zipPath, std::string& member);

}  // namespace qv
