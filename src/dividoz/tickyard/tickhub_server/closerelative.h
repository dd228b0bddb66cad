#pragma once

namespace se {

// The login rule on process ids: whether the client process is a child, a sibling or the parent of
// the server process, given the parents of both (-1 where unknown). Under process 1 (the server's
// parent gone, or a daemon) every orphan would be a sibling, so siblings count only under another
// parent.
bool isCloseRelative(int client, int clientParent, int server, int serverParent);

}  // namespace se
