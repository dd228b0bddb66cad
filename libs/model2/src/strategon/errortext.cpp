/*
 * Rethrows the exception in flight so the catch clauses can pick its text; with none active, the
 * bare throw terminates.
 */
#include "errortext.h"

#include <pybind11/pybind11.h>

#include <exception>

namespace se {

std::string currentErrorText() {
    try {
        throw;
    } catch (const pybind11::error_already_set& e) {
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace se
