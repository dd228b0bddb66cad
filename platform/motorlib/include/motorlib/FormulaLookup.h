#pragma once
// The base library's free look-ups of running strategies and of the formula library's formulas.
// Any thread.
#include "motorlib/RPCIndexTree.h"

#include <memory>
#include <string>
#include <vector>

namespace se {
class IFormula;
}

namespace kolm {

// The run the host registered under the request id at the formula manager while it lives; empty
// otherwise.
std::shared_ptr<se::IFormula> getFormula(const std::string& requestId);

// Appends the nodes of the formula index tree, in the order the formula library published them.
void queryIndexTree(std::vector<std::shared_ptr<se::RPCIndexTree>>& out);
// Replaces the index tree; the formula library publishes its formulas here as it learns them.
void publishIndexTree(std::vector<std::shared_ptr<se::RPCIndexTree>> nodes);

}  // namespace kolm
