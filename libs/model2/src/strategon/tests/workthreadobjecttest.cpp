// Python references dropped by host threads: released on the work thread, without waiting for it.
#include "enginetest.h"
#include "engineloops.h"
#include "python/tickdictcache.h"
#include "python/workthreadobject.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

#define WORK_OBJECT_TEST KD_ENGINE_SUITE(WorkThreadObject)

namespace {

// A class whose instances note, when they die, the ident of the thread they die on.
const char* const kMortalClass = R"(
import threading
deaths = []
class Mortal:
    def __del__(self):
        deaths.append(threading.get_ident())
)";

class WORK_OBJECT_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(startEngineOnce(), 0);
        se::runOnLoop<void>(g_workLoop, [] {
            py::object scope = py::module_::import("__main__").attr("__dict__");
            py::exec(kMortalClass, scope);
        });
    }

    static std::vector<se::WorkThreadObject> makeMortals(int count) {
        return se::runOnLoop<std::vector<se::WorkThreadObject>>(g_workLoop, [count] {
            py::object mortal = py::module_::import("__main__").attr("Mortal");
            std::vector<se::WorkThreadObject> made;
            for (int i = 0; i < count; ++i) made.emplace_back(mortal());
            return made;
        });
    }

    static std::vector<unsigned long> deathsSoFar() {
        return se::runOnLoop<std::vector<unsigned long>>(g_workLoop, [] {
            auto deaths = py::module_::import("__main__").attr("deaths").cast<std::vector<unsigned long>>();
            py::module_::import("__main__").attr("deaths").attr("clear")();
            return deaths;
        });
    }
};

TEST_F(WORK_OBJECT_TEST, HostThreadsDropReferencesWithoutWaitingAndPythonReleasesThemOnItsThread) {
    std::vector<std::vector<se::WorkThreadObject>> perThread;
    for (int t = 0; t < 4; ++t) perThread.push_back(makeMortals(25));
    {
        LoopHold hold(g_workLoop);
        std::vector<std::thread> droppers;
        for (auto& objects : perThread) droppers.emplace_back([&objects] { objects.clear(); });
        for (auto& dropper : droppers) dropper.join();  // would hang if a drop waited for the work thread
    }
    drainLoop(g_workLoop);
    const auto deaths = deathsSoFar();
    EXPECT_EQ(deaths.size(), 100u);
    for (unsigned long ident : deaths) EXPECT_EQ(ident, g_workThreadId);
}

TEST_F(WORK_OBJECT_TEST, OnTheWorkThreadTheReferenceGoesAtOnce) {
    auto objects = makeMortals(2);
    const size_t diedAtOnce = se::runOnLoop<size_t>(g_workLoop, [&objects] {
        objects[0] = std::move(objects[1]);  // the object held before goes now
        const size_t afterAssign = py::len(py::module_::import("__main__").attr("deaths"));
        objects.clear();
        return afterAssign * 10 + py::len(py::module_::import("__main__").attr("deaths"));
    });
    EXPECT_EQ(diedAtOnce, 12u) << "one death at the assignment, the second at the drop, both inside the task";
    deathsSoFar();
}

// A context's tick dicts dropped with its last copy by a host thread go on the work thread too.
TEST_F(WORK_OBJECT_TEST, TickDictsDroppedByAHostThreadGoOnTheWorkThread) {
    auto cache = std::make_unique<se::TickDictCache>();
    se::runOnLoop<void>(g_workLoop, [&cache] {
        py::object mortal = py::module_::import("__main__").attr("Mortal");
        auto& dicts = cache->series(quoter::TSMetaInfo{"SH", "600000", 3000, 0});
        for (int64_t time = 1; time <= 3; ++time) dicts[time] = mortal();
    });
    auto copy = std::make_unique<se::TickDictCache>(*cache);  // copies share the dicts
    {
        LoopHold hold(g_workLoop);
        cache.reset();
        std::thread([&copy] { copy.reset(); }).join();  // would hang if the drop waited for the work thread
    }
    drainLoop(g_workLoop);
    const auto deaths = deathsSoFar();
    EXPECT_EQ(deaths.size(), 3u);
    for (unsigned long ident : deaths) EXPECT_EQ(ident, g_workThreadId);
}

}  // namespace
