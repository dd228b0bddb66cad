#pragma once
#include <string>

namespace se {

// The set-up task of initEnv, run on "python_work_thread": initialises the interpreter, registers
// the engine's classes in __main__, puts the process-wide PythonIOWrapper in place of sys.stderr and
// sys.stdout, then runs the start-up script "../python/_PyEnv.init" (relative to the working folder)
// in __main__. 0 when the interpreter is ready, -1 otherwise; a failure after initialisation is sent
// to the host as message 23 and logged, and what was done before it stays in place. Never throws.
int interpreterSetup();

// The engine's own Python folder ("../python" at set-up, made absolute with its links resolved),
// where the start-up script and the engine's modules lie; empty before set-up.
const std::string& enginePythonFolder();

}  // namespace se
