#include "tbfunc/TraderCenter.h"

namespace kdservice {

boost::shared_ptr<TraderCenter> TraderCenter::instance() {
    // Thread-safe static initialisation; a failed first initialisation is retried by the next call.
    static const boost::shared_ptr<TraderCenter> locator(new TraderCenter());
    return locator;
}

}  // namespace kdservice
