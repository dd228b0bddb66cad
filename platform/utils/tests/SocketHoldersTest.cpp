/*
 * Opens real TCP connections over loopback inside the test process and checks which process ids
 * utils::getSocketHolderPids reports for one end, named by its own address and port and then its
 * peer's. LoopbackPair makes the connection and owns the descriptors, and the tests take the ports
 * from it through portOf. The first test varies the ends asked for; the second varies who holds
 * the client's descriptor: parent and forked child, then nobody. Ports must be read while the
 * client's descriptor is open, because both are asked of it.
 */
#include "utils/SocketHolders.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives 0 when the descriptor is closed or has no peer; a connected TCP socket has no port 0, so 0
// can stand for "none".
unsigned short portOf(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size)
             : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size))
        return 0;
    return ntohs(address.sin_port);
}

// A connected pair of loopback sockets of this process: the client's end and the server's.
class LoopbackPair {
public:
    LoopbackPair() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the kernel picks a free one; getsockname then puts that
        // port into address for connect to use.
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 1);
        socklen_t size = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_client = socket(AF_INET, SOCK_STREAM, 0);
        // The kernel completes the handshake into the listen backlog, so one thread can connect
        // first and accept afterwards.
        connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_server = accept(m_listener, nullptr, nullptr);
    }
    ~LoopbackPair() {
        for (const int fd : {m_client, m_server, m_listener})
            if (fd >= 0) close(fd);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    bool connected() const { return m_server >= 0 && portOf(m_client, false) != 0; }
    unsigned short clientPort() const { return portOf(m_client, false); }
    unsigned short serverPort() const { return portOf(m_client, true); }
    void closeClient() {
        close(m_client);
        // Keeps the destructor from closing the same number twice, when it could already belong to
        // another descriptor.
        m_client = -1;
    }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_server = -1;
};

TEST(SocketHolders, EachEndOfALoopbackConnectionIsFoundByItsTwoEnds) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.connected());
    const std::vector<int> self = {static_cast<int>(getpid())};
    const unsigned short client = pair.clientPort(), server = pair.serverPort();
    const struct {
        const char* ownAddress;
        unsigned short ownPort;
        const char* peerAddress;
        unsigned short peerPort;
        std::vector<int> holders;
    } cases[] = {
        {"127.0.0.1", client, "127.0.0.1", server, self},  // the client's socket
        {"127.0.0.1", server, "127.0.0.1", client, self},  // the server's accepted socket
        {"::ffff:127.0.0.1", client, "127.0.0.1", server, self},  // the IPv4-mapped form is the same address
        {"127.0.0.1", client, "127.0.0.1", static_cast<unsigned short>(server + 1), {}},
        {"127.0.0.2", client, "127.0.0.1", server, {}},
        {"localhost", client, "127.0.0.1", server, {}},  // not an address
        {"", client, "127.0.0.1", server, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ownAddress) + ":" + std::to_string(c.ownPort));
        EXPECT_EQ(utils::getSocketHolderPids(c.ownAddress, c.ownPort, c.peerAddress, c.peerPort), c.holders);
    }
}

// A child that inherits the descriptor holds the socket as well; once the socket is closed its
// holders are gone.
TEST(SocketHolders, AChildInheritingTheSocketHoldsItTooAndAClosedSocketHasNone) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.connected());
    // ready tells the parent that the child is running; release keeps the child alive until the
    // parent has asked for the holders.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls after fork.
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::vector<int> expected = {static_cast<int>(getpid()), static_cast<int>(child)};
    // Vectors compare in order, and a child's pid can be lower than its parent's once pids wrap
    // around.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(utils::getSocketHolderPids("127.0.0.1", pair.clientPort(), "127.0.0.1", pair.serverPort()), expected);
    EXPECT_EQ(write(release[1], &byte, 1), 1);
    int status = 0;
    // The child must be gone before the last query, or its inherited copy would still hold the
    // client's socket.
    waitpid(child, &status, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

    // Saved first, because after closeClient both would read 0.
    const unsigned short client = pair.clientPort(), server = pair.serverPort();
    pair.closeClient();
    EXPECT_TRUE(utils::getSocketHolderPids("127.0.0.1", client, "127.0.0.1", server).empty());
}

}  // namespace
