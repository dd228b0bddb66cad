/*
 * Creates strategies, wires each to the recorder and its quote subscriber before its script loads,
 * and keeps them until destruction unsubscribes them and drains the work loop.
 */
#include "loadedstrategies.h"

#include "enginetest.h"
#include "python/strategon.h"

#include <gtest/gtest.h>

LoadedStrategies::~LoadedStrategies() {
    for (const auto& strategy : m_strategies) strategy->unsubscribe();
    // The recorder the output callbacks point to is destroyed after this body, so queued work has
    // to run first.
    drainLoop(g_workLoop);
}

std::shared_ptr<se::Strategon> LoadedStrategies::load(const se::RPCFormulaParam& param, const std::string& script,
                                                      std::shared_ptr<quoter::IQuoteSub> quotes) {
    std::shared_ptr<se::Strategon> strategy = createTestStrategy(param);
    m_host.attach(*strategy);
    strategy->setQuoteSubscriber(std::move(quotes));
    const std::string path = m_scripts.write(param.m_strRequestId + ".py", script);
    EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0) << path;
    m_strategies.push_back(strategy);
    return strategy;
}

LoadedStrategies::Lines LoadedStrategies::messages() {
    return onWork<Lines>([this] { return m_host.messages(); });
}

LoadedStrategies::Lines LoadedStrategies::output() {
    return onWork<Lines>([this] { return m_host.output(); });
}
