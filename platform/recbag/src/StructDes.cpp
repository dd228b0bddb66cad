/*
 * Holds the field list of one record type and the indexes that find a field by id or by stored
 * name. The constructor sorts positions into m_fields, rejects duplicates and, for small
 * non-negative ids, adds a direct table; the lookups then only read.
 */
#include "recbag/StructDes.h"

#include "recbag/FieldOps.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kdservice {
namespace {

// The largest field id that the direct table covers: a table of at most 1 KiB per type.
constexpr int kMaxDirectFieldId = 511;

}  // namespace

StructDes::StructDes(int id, int baseId, std::string name, std::vector<FieldDes> fields, Factory create,
                     std::vector<std::unique_ptr<FieldOps>> ownedOps)
    : m_nId(id),
      m_nBaseId(baseId),
      m_strName(std::move(name)),
      m_fields(std::move(fields)),
      m_fnCreate(create),
      m_ownedOps(std::move(ownedOps)) {
    for (unsigned i = 0; i < m_fields.size(); ++i) {
        m_byId.emplace_back(m_fields[i].m_nId, i);
        m_byDocName.push_back(i);
    }
    std::sort(m_byId.begin(), m_byId.end());
    std::sort(m_byDocName.begin(), m_byDocName.end(),
              [this](unsigned a, unsigned b) { return m_fields[a].m_strDocName < m_fields[b].m_strDocName; });
    // After sorting, equal keys are neighbours, so comparing adjacent pairs finds each duplicate:
    // ids 1, 2, 1 sort to 1, 1, 2 and fail at i = 1. With fewer than two fields the loop does
    // nothing.
    for (size_t i = 1; i < m_fields.size(); ++i) {
        const FieldDes& a = m_fields[m_byId[i - 1].second];
        const FieldDes& b = m_fields[m_byId[i].second];
        if (a.m_nId == b.m_nId) {
            throw std::logic_error(m_strName + ": fields " + a.m_strName + " and " + b.m_strName +
                                   " share the id " + std::to_string(a.m_nId));
        }
        const FieldDes& c = m_fields[m_byDocName[i - 1]];
        const FieldDes& d = m_fields[m_byDocName[i]];
        if (c.m_strDocName == d.m_strDocName) {
            throw std::logic_error(m_strName + ": two fields are stored as " + c.m_strDocName);
        }
    }
    // Most records number their fields densely from 1: a table then finds a field in one step.
    if (!m_byId.empty() && m_byId.front().first >= 0 && m_byId.back().first <= kMaxDirectFieldId) {
        // Ids 1, 2 and 10 give 11 slots, with -1 in slot 0 and slots 3 to 9. Unique ids up to 511
        // allow at most 512 fields, so positions fit int16_t.
        m_directIndex.assign(m_byId.back().first + 1, -1);
        for (const auto& entry : m_byId) m_directIndex[entry.first] = static_cast<int16_t>(entry.second);
    }
}

StructDes::~StructDes() = default;

const FieldDes* StructDes::searchField(int fieldId) const {
    auto it = std::lower_bound(m_byId.begin(), m_byId.end(), fieldId,
                               [](const std::pair<int, unsigned>& entry, int id) { return entry.first < id; });
    // lower_bound stops at the first id not below the wanted one: among 1, 2 and 10, a search for
    // 3 stops at 10, hence the equality test.
    if (it == m_byId.end() || it->first != fieldId) return nullptr;
    return &m_fields[it->second];
}

const FieldDes* StructDes::findFieldByDocName(const char* docName) const {
    // strcmp orders bytes as std::string does in the constructor's sort, which the binary search
    // relies on. docName must not be null.
    auto it = std::lower_bound(m_byDocName.begin(), m_byDocName.end(), docName,
                               [this](unsigned i, const char* key) {
                                   return std::strcmp(m_fields[i].m_strDocName.c_str(), key) < 0;
                               });
    if (it == m_byDocName.end() || m_fields[*it].m_strDocName != docName) return nullptr;
    return &m_fields[*it];
}

}  // namespace kdservice
