#pragma once
// Strategies a test creates and loads from script texts, with what the host receives from them;
// every one is stopped when the object goes.
#include "hostrecord.h"
#include "motorlib/RPCFormulaParam.h"
#include "quoter/IQuoteSub.h"
#include "TempFolder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace se {
class Strategon;
}

class LoadedStrategies {
public:
    using Lines = std::vector<std::pair<int, std::string>>;  // code or level, text

    LoadedStrategies() = default;
    // Stops every strategy and waits until the work thread has run what the stops posted.
    ~LoadedStrategies();
    LoadedStrategies(const LoadedStrategies&) = delete;
    LoadedStrategies& operator=(const LoadedStrategies&) = delete;

    // A strategy created for the parameters (as the host registers it) that loaded the script
    // under "<request id>.py", its output recorded and the quote subscriber its own; the load's
    // result is checked.
    std::shared_ptr<se::Strategon> load(const se::RPCFormulaParam& param, const std::string& script,
                                        std::shared_ptr<quoter::IQuoteSub> quotes);
    // The host messages and the strategies' output so far, read on the work thread.
    Lines messages();
    Lines output();

private:
    TempFolder m_scripts;
    HostRecord m_host;
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};
