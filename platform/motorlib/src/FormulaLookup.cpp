/*
 * Serves formula lookups by request id, passed on to the one FormulaManager, and holds the
 * published index tree behind a mutex.
 */
#include "motorlib/FormulaLookup.h"

#include "motorlib/FormulaManager.h"
#include "utils/Singleton.h"

#include <mutex>

namespace kolm {
namespace {

struct IndexTree {
    std::mutex lock;
    std::vector<std::shared_ptr<se::RPCIndexTree>> nodes;
};

IndexTree& indexTree() {
    static auto* tree = new IndexTree();  // never destroyed: formulas may be looked up during exit
    return *tree;
}

}  // namespace

std::shared_ptr<se::IFormula> getFormula(const std::string& requestId) {
    return utils::CSingletonT<se::FormulaManager>::instance()->getFormula(requestId);
}

void queryIndexTree(std::vector<std::shared_ptr<se::RPCIndexTree>>& out) {
    IndexTree& tree = indexTree();
    std::lock_guard<std::mutex> lock(tree.lock);
    // Appends, so what the caller already has in out stays. The nodes themselves are shared with
    // the table, not copied.
    out.insert(out.end(), tree.nodes.begin(), tree.nodes.end());
}

void publishIndexTree(std::vector<std::shared_ptr<se::RPCIndexTree>> nodes) {
    IndexTree& tree = indexTree();
    std::lock_guard<std::mutex> lock(tree.lock);
    // Replaces the whole list; readers keep nodes of the earlier list alive through their own
    // pointers.
    tree.nodes = std::move(nodes);
}

}  // namespace kolm
