// Where a write "through" a path lands: a program that replaces a file named by a symbolic
// link replaces the file the link points at and leaves the link as it is, as editors do, so
// that a file kept elsewhere and linked in stays where it is.
#pragma once

#include <string>

namespace platform {

// The path with the symbolic links at its end followed: each link's text is taken
// relative to the folder of the link. A link to nothing yet gives the name it points at,
// so that a first write creates that file. 0, or ELOOP after too many links, or the
// errno value of a link that cannot be read.
int FollowLinks(const std::string& path, std::string& target);

} // namespace platform
