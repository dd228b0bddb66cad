/*
 * Keeps a registry of record types by id and enumerations by name, behind one shared mutex:
 * registration locks exclusively, lookups share. It stores addresses rather than copies, so
 * registered descriptors must outlive their use through the manager.
 */
#include "recbag/TypeManager.h"

#include "recbag/IData.h"
#include "recbag/RecordError.h"

#include "utils/KDError.h"

#include <boost/thread/locks.hpp>
#include <fmt/format.h>

namespace kdservice {

void TypeManager::registerStruct(const StructDes& des) {
    boost::unique_lock<boost::shared_mutex> lock(m_mutex);
    // emplace leaves an existing entry in place. Registering the same object again is harmless,
    // while a different one under the same id throws, even if its contents are equal.
    auto inserted = m_structs.emplace(des.m_nId, &des);
    if (!inserted.second && inserted.first->second != &des) {
        throw utils::KDError(RECORD_REGISTRY_ERROR,
                             fmt::format("record type id {} of {} is already taken by {}", des.m_nId,
                                         des.m_strName, inserted.first->second->m_strName));
    }
}

void TypeManager::registerEnum(const EnumDes& des) {
    boost::unique_lock<boost::shared_mutex> lock(m_mutex);
    auto inserted = m_enums.emplace(des.m_strName, &des);
    if (!inserted.second && inserted.first->second != &des) {
        throw utils::KDError(RECORD_REGISTRY_ERROR, fmt::format("enumeration {} is registered twice", des.m_strName));
    }
}

const StructDes* TypeManager::getStructDes(int typeId) const {
    boost::shared_lock<boost::shared_mutex> lock(m_mutex);
    auto it = m_structs.find(typeId);
    return it == m_structs.end() ? nullptr : it->second;
}

boost::shared_ptr<IData> TypeManager::createData(int typeId) const {
    // The shared lock is released when getStructDes returns, so the factory runs without it. An
    // unknown id gives an empty pointer.
    const StructDes* des = getStructDes(typeId);
    return des ? des->create() : boost::shared_ptr<IData>();
}

std::vector<int> TypeManager::getTypeIds() const {
    boost::shared_lock<boost::shared_mutex> lock(m_mutex);
    std::vector<int> ids;
    ids.reserve(m_structs.size());
    for (const auto& entry : m_structs) ids.push_back(entry.first);
    return ids;
}

std::string TypeManager::getEnumItemName(const std::string& enumName, int value, int /*traderType*/) const {
    boost::shared_lock<boost::shared_mutex> lock(m_mutex);
    auto it = m_enums.find(enumName);
    // An unknown enumeration and an unknown value both give an empty string; the first item with a
    // matching value wins.
    if (it == m_enums.end()) return std::string();
    for (const auto& item : it->second->m_items) {
        if (item.first == value) return item.second;
    }
    return std::string();
}

}  // namespace kdservice
