#pragma once
// The listening port of a gateway program as its INI file keeps it ("port" of one section): read
// before the server binds, written back when the bound port differs from what the file says.
#include "utils/Configuration.h"

#include <string>

namespace broker {

class PortSetting {
public:
    // Loads the file now; a missing file or key reads as port 0.
    PortSetting(const std::string& path, const std::string& section);

    // The port to bind: the low 16 bits of the file's value.
    unsigned short port() const { return static_cast<unsigned short>(m_nValue & 0xFFFF); }

    // Writes `bound` back and saves the file when the file's value is not exactly that port (so
    // 70000, which binds 4464, is corrected too); true when it wrote. A failed save is logged (WARN).
    bool keep(unsigned short bound);

private:
    utils::Configuration m_file;
    const std::string m_strPath;
    const std::string m_strSection;
    int m_nValue;
};

}  // namespace broker
