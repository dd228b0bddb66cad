// A client process for the login tests: connects to the quote server on 127.0.0.1, logs in with
// the process id it is told to claim, then asks for the tag, and prints one line
// "success=<true|false> tag=<status of the getTag reply>".
//
//   tickhub_login_probe PORT PID|self|parent [--child]
//
//   self     the probe's own process id
//   parent   the id of the probe's parent
//   --child  the probe does nothing itself but runs the same probe (without --child) as its own
//            child and passes on its output and status, so the one that connects is a grandchild
//            of whoever started this one ("self" is then the grandchild's id)
//
// Exit status 0 when the calls were answered, 1 when they were not, 2 for a bad command line.
#include "net/RPCClient.h"
#include "utils/KDError.h"

#include <bson/bson.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

extern char** environ;

namespace {

constexpr int kCallMs = 20000;

int runAsChild(char* program, char* port, char* claim) {
    char* argv[] = {program, port, claim, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
        std::cout << "cannot start the child probe\n";
        return 1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    const bool viaChild = argc == 4 && std::string(argv[3]) == "--child";
    if (argc != 3 && !viaChild) {
        std::cerr << "usage: tickhub_login_probe PORT PID|self|parent [--child]\n";
        return 2;
    }
    if (viaChild) return runAsChild(argv[0], argv[1], argv[2]);
    const int port = std::atoi(argv[1]);
    const std::string claim = argv[2];
    const int pid = claim == "self" ? static_cast<int>(getpid())
                    : claim == "parent" ? static_cast<int>(getppid())
                                        : std::atoi(claim.c_str());
    try {
        net::RPCClient client;
        client.connect("127.0.0.1", static_cast<unsigned short>(port));
        bson::BSONObjBuilder login;
        login.append("pid", pid);
        const bson::BSONObj reply = client.call("authPid", login.obj(), kCallMs);
        const bson::BSONObj tag = client.call("getTag", bson::BSONObj(), kCallMs);
        const bool success = reply["status"].Int() == 0 && reply["params"].Obj()["success"].Bool();
        std::cout << "success=" << (success ? "true" : "false") << " tag=" << tag["status"].Int() << "\n";
        return 0;
    } catch (const utils::KDError& e) {
        std::cout << "error " << e.errorID() << ": " << e.errorMsg() << "\n";
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << "\n";
    }
    return 1;
}
