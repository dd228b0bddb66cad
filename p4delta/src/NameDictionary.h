#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bson/bson.hpp"

namespace p4delta {

// The distinct entry names of one encoding call, in order of first appearance; a name's index is
// its position. Names compare by their exact bytes.
class NameDictionary {
public:
    int64_t indexOf(const std::string& name) {
        const auto found = m_index.find(name);
        if (found != m_index.end()) {
            return found->second;
        }
        const auto index = static_cast<int64_t>(m_names.size());
        m_index.emplace(name, index);
        m_names.push_back(name);
        return index;
    }

    // The names as an array of strings under `key`, keys "0", "1", ... in dictionary order.
    void appendTo(bson::BSONObjBuilder& out, const char* key) const {
        bson::BSONArrayBuilder names(out.subarrayStart(key));
        for (const std::string& name : m_names) {
            names.append(name);
        }
    }

private:
    std::unordered_map<std::string, int64_t> m_index;
    std::vector<std::string> m_names;
};

}  // namespace p4delta
