#pragma once
// The tick dicts of a strategy context: per series, the Python dict made of each cached record, by
// the record's time. The dicts are the very objects handed to the script, so a later read of the
// same bars hands out the same objects. Copies of the context share one table.
#include "quoter/TSMetaInfo.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <map>
#include <memory>

namespace se {

class TickDictCache {
public:
    using Dicts = std::map<int64_t, pybind11::object>;
    using Table = std::map<quoter::TSMetaInfo, Dicts>;

    TickDictCache();

    // The dicts of the series, created empty when absent. "python_work_thread".
    Dicts& series(const quoter::TSMetaInfo& meta) { return (*m_table)[meta]; }
    // The dicts of the series; nullptr when it has none yet. "python_work_thread".
    const Dicts* find(const quoter::TSMetaInfo& meta) const;
    bool empty() const { return m_table->empty(); }
    // Drops every dict. "python_work_thread".
    void clear() { m_table->clear(); }

private:
    // The table goes with its last holder, which the host may drop on any thread: a table that
    // still holds dicts is then destroyed on "python_work_thread", where the interpreter lock is
    // held, as WorkThreadObject drops its object.
    struct Release {
        void operator()(Table* table) const noexcept;
    };
    std::shared_ptr<Table> m_table;
};

}  // namespace se
