#pragma once
#include "recbag/FieldDes.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kdservice {

class IData;

// The descriptor of one record type: its type id, the id of the family it is published under
// (IData::getBaseId), and its fields, those of its base record first, each in declaration order.
// Made once per type (see Record.h) and never changed; not copyable.
class StructDes {
public:
    using Factory = boost::shared_ptr<IData> (*)();

    int m_nId = 0;
    int m_nBaseId = 0;
    std::string m_strName;
    std::vector<FieldDes> m_fields;

    // Checks that field ids and document names are unique; throws std::logic_error otherwise,
    // which is a fault of the record's declaration.
    StructDes(int id, int baseId, std::string name, std::vector<FieldDes> fields, Factory create,
              std::vector<std::unique_ptr<FieldOps>> ownedOps);
    ~StructDes();
    StructDes(const StructDes&) = delete;
    StructDes& operator=(const StructDes&) = delete;

    // The field with this id, or nullptr. One table step for densely numbered fields, else a
    // binary search; no allocation.
    const FieldDes* findField(int fieldId) const {
        if (m_directIndex.empty()) return searchField(fieldId);
        if (fieldId < 0 || static_cast<size_t>(fieldId) >= m_directIndex.size()) return nullptr;
        const int16_t index = m_directIndex[fieldId];
        return index < 0 ? nullptr : &m_fields[index];
    }
    // The field stored under this document key, or nullptr.
    const FieldDes* findFieldByDocName(const char* docName) const;
    // A new record of this type holding its default values.
    boost::shared_ptr<IData> create() const { return m_fnCreate(); }

private:
    const FieldDes* searchField(int fieldId) const;

    Factory m_fnCreate;
    std::vector<std::unique_ptr<FieldOps>> m_ownedOps;
    std::vector<std::pair<int, unsigned>> m_byId;  // field id and index into m_fields, by id
    std::vector<int16_t> m_directIndex;             // index by field id (-1 none) when ids are small
    std::vector<unsigned> m_byDocName;  // indexes into m_fields, ordered by document name
};

}  // namespace kdservice
