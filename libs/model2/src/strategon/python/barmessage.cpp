/*
 * Builds one text from a message and the current bar's time, then sends it to the host and to the
 * strategy's own output, each under its own condition.
 */
#include "python/barmessage.h"

#include "motorlib/DataRequest.h"
#include "motorlib/StrDateTime.h"
#include "python/owningstrategy.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"

namespace se {
namespace {

constexpr int kBarMessageCode = 23;

}  // namespace

void sendBarMessage(const std::string& message, const pybind11::object& context) {
    // All three context reads come before any sending, so one that raises leaves nothing half
    // delivered.
    const std::string requestId = context.attr("request_id").cast<std::string>();
    const int bar = context.attr("current_bar").cast<int>();
    const int64_t timeTag = context.attr("get_bar_timetag")(bar).cast<int64_t>();
    const std::string text = message + (timeTag != 0 ? getStrDateTime(timeTag) : std::string()) + "\n";
    // A back test's notices stay in its own output.
    if (!PythonCacheData::instance()->getBackTest(requestId)) DataRequest::sendMessage(kBarMessageCode, text);
    // Without a strategy under this id, this output is skipped.
    if (const std::shared_ptr<Strategon> strategy = owningStrategy(requestId))
        strategy->sendOutputInfo(text, STD_DATA_ERROR);
}

}  // namespace se
