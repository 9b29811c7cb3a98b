#pragma once
// The window program's own start-up texts: English message ids of the default domain.
namespace qv::texts::startup {

inline constexpr const char* kApplicationTitle = "Restore Quorvel files";

}  // namespace qv::texts::startup
