/*
 * Tests child, sibling, then parent; the > guards keep unknown ids (-1) from matching each other.
 */
#include "closerelative.h"

namespace se {

bool isCloseRelative(int client, int clientParent, int server, int serverParent) {
    if (clientParent > 0 && clientParent == server) return true;
    if (serverParent > 1 && clientParent == serverParent) return true;
    return serverParent > 0 && client == serverParent;
}

}  // namespace se
