#pragma once
#include "recbag/EnumDes.h"
#include "recbag/StructDes.h"

#include "utils/Singleton.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <map>
#include <string>
#include <vector>

namespace kdservice {

class IData;

// The process-wide registry of record types (by type id) and of the enumerations' item names.
// The libraries' registration functions fill it at start; registering what is already there
// again changes nothing. Safe to use from any thread.
class TypeManager {
public:
    static TypeManager* instance() { return utils::CSingletonT<TypeManager>::instance(); }

    // Throws utils::KDError (RECORD_REGISTRY_ERROR) when another type already holds the id.
    // The descriptor must live as long as the process (every record's does).
    void registerStruct(const StructDes& des);
    // Throws utils::KDError (RECORD_REGISTRY_ERROR) when another enumeration holds the name.
    void registerEnum(const EnumDes& des);

    // The descriptor of a registered type, or nullptr.
    const StructDes* getStructDes(int typeId) const;
    // A new record of a registered type with its default values, or an empty pointer.
    boost::shared_ptr<IData> createData(int typeId) const;
    // The ids of every registered type, ascending.
    std::vector<int> getTypeIds() const;

    // The item name of a value of a registered enumeration (the first declared one when several
    // share the value); "" for an unknown enumeration or value. The names do not depend on the
    // trader type; the argument is accepted for the callers that pass one.
    std::string getEnumItemName(const std::string& enumName, int value, int traderType = 0) const;

private:
    friend class utils::CSingletonT<TypeManager>;
    TypeManager() = default;

    mutable boost::shared_mutex m_mutex;
    std::map<int, const StructDes*> m_structs;
    std::map<std::string, const EnumDes*> m_enums;
};

}  // namespace kdservice
