/*
 * Loads the switches and computes the folder hash for a collector that is created once, on first
 * use.
 */
#include "setbook/ConfigMiniCollector.h"

#include "utils/Configuration.h"
#include "utils/Hash.h"

#include <filesystem>
#include <system_error>

namespace kdservice {
namespace {

std::string runtimeFolderHash() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(".."), error);
    // When links cannot be resolved the path is only tidied as text, so the hash still gets an
    // absolute path.
    if (error) folder = std::filesystem::absolute("..").lexically_normal();
    return std::to_string(utils::hash(folder.string()));
}

}  // namespace

// The hash depends on the working directory at the first instance() call; a later change of
// directory does not alter it.
ConfigMiniCollector::ConfigMiniCollector() : m_strLocalDiskPathHash(runtimeFolderHash()) {}

ConfigMiniCollector* ConfigMiniCollector::instance() {
    static ConfigMiniCollector* collector = [] {
        auto* created = new ConfigMiniCollector();  // never destroyed: used until exit
        created->load(DEFAULT_FILE);
        return created;
    }();
    return collector;
}

utils::KDError ConfigMiniCollector::load(const std::string& path) {
    utils::Configuration settings("", false);
    const utils::KDError error = settings.load(path);
    if (error.errorID() == utils::CONFIG_UNREADABLE) {
        m_bFakeOrderStopTask = false;  // no file: every switch off
        return utils::KDError();
    }
    // The text was parsed into a local object, so returning here leaves the switch untouched.
    if (!error.isSuccess()) return error;
    m_bFakeOrderStopTask = settings.readInt("task", "fakeOrderStopTask", 0) != 0;
    return utils::KDError();
}

}  // namespace kdservice
