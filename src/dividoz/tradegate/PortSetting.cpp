/*
 * Reads one port at construction and rewrites it only on a real change, comparing the full stored
 * integer rather than its low 16 bits.
 */
#include "PortSetting.h"

#include "utils/Log.h"

namespace broker {

PortSetting::PortSetting(const std::string& path, const std::string& section)
    : m_file("", true), m_strPath(path), m_strSection(section) {
    m_file.load(path);
    m_nValue = m_file.readInt(section, "port", 0);
}

bool PortSetting::keep(unsigned short bound) {
    if (m_nValue == bound) return false;
    m_file.write(m_strSection, "port", bound);
    const utils::KDError saved = m_file.save();
    if (saved.errorID() != 0)
        KD_LOG_WARN(g_KDStdLogger, "cannot write [{0}] port={1} into {2}: {3}", m_strSection, bound, m_strPath,
                    saved.errorMsg());
    // Taken over even after a failed save, so repeating the call writes nothing.
    m_nValue = bound;
    return true;
}

}  // namespace broker
