#pragma once
// How this build configures CPython and starts it. The two builds differ here and only here:
// 3.12 fills an isolated PyConfig that initialisation reads once; 3.6 sets the interpreter home and
// a module path built from it (applied at once to an interpreter that already runs).
#include <string>

namespace se {

// Starts the configuration afresh from the runtime folder (absolute, or empty when it could not be
// made absolute). Any thread; once the interpreter runs, the 3.6 build applies the module path on
// "python_work_thread" and waits for it there.
void configureRuntimeHome(const std::wstring& home);

// Initialises the interpreter on the calling thread, which keeps the interpreter lock from then on.
// False, with the 3.12 failure logged, when initialisation reports an error or an exit.
bool initializeInterpreter();

}  // namespace se
