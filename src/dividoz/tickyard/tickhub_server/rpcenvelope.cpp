/*
 * Lets connection modes 2 and 4 override the flag a handler asked for.
 */
#include "rpcenvelope.h"

namespace kdservice {

unsigned char replyFlag(const net::NetConnection& conn, unsigned char handlerFlag) {
    const unsigned char mode = conn.mode();
    return mode == 2 || mode == 4 ? mode : handlerFlag;
}

}  // namespace kdservice
