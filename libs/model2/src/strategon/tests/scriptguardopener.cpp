/*
 * Makes three guard calls in order on the work thread; the first to fail skips the rest and its
 * reason is thrown.
 */
#include "scriptguardopener.h"

#include "enginetest.h"
#include "python/scriptguard.h"

#include <stdexcept>
#include <string>

void openScriptGuard() {
    onWork([] {
        std::string failure;
        // Accepts whatever module it is asked about.
        const auto allowAll = [](const std::string&, const std::string&, const std::string&) { return true; };
        if (!pyguard::installImportGuard(allowAll, failure) || !pyguard::setFunctionBlocks({}, nullptr, failure) ||
            !pyguard::installFileGuard(3, {}, nullptr, failure))
            throw std::runtime_error("the script guard cannot be opened: " + failure);
    });
}
