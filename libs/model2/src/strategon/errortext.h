#pragma once
#include <string>

namespace se {

// The text of the exception being handled, for the engine's reports: a Python error's text, the
// what() of a standard exception, "Unknown error" for anything else. Call only inside a catch
// block; for a Python error only with the interpreter lock held ("python_work_thread").
std::string currentErrorText();

}  // namespace se
