/*
 * Looks up a series without creating it, and deletes an empty table on the thread that drops it
 * last but a filled one on the work thread, since releasing dicts touches Python reference counts.
 */
#include "python/tickdictcache.h"

#include "engineloops.h"

namespace se {

TickDictCache::TickDictCache() : m_table(new Table, Release()) {}

const TickDictCache::Dicts* TickDictCache::find(const quoter::TSMetaInfo& meta) const {
    const auto found = m_table->find(meta);
    return found == m_table->end() ? nullptr : &found->second;
}

void TickDictCache::Release::operator()(Table* table) const noexcept {
    if (table->empty() || g_workLoop.get_executor().running_in_this_thread()) {
        delete table;
        return;
    }
    boost::asio::post(g_workLoop, [table] { delete table; });
}

}  // namespace se
