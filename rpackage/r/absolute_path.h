// Paths that the host resolves against its own current folder are made
// absolute against ours first.
#pragma once

#include "r/win_text_buffer.h"
#include "wide_string.h"

namespace tess::r {

// A relative p is joined to the current directory (p stays relative when the
// directory cannot be read); then the path is normalised lexically, so that
// what names a container is the path's own elements: "." and ".." resolved,
// repeated separators made one. Links are not followed.
wide_string absolute_path(const wide_string& p);
// The same with the current directory read through current_directory, which
// follows GetCurrentDirectoryW's buffer rules.
wide_string absolute_path_with(const wide_string& p, const text_reader& current_directory);

// POSIX paths, '/' only: "/a/./b//../c" gives "/a/c". ".." at the root stays
// at the root; a relative path keeps the ".." it cannot resolve and becomes
// "." when nothing is left. A leading "//" (a network name) stays, a trailing
// separator too (also the one a final "." or ".." leaves).
wide_string lexically_normal(const wide_string& p);

} // namespace tess::r
