#pragma once
// The dicts a script reads of a tick and of a thousand-level depth record. Amount, volume and
// transaction count of a tick are the differences to the record before it (0 where the total
// fell, as on a new trading day).
#include "quoter/LevelThousandData.h"
#include "quoter/QuoterAllData.h"

#include <pybind11/pybind11.h>

#include <memory>

namespace se {

// Sets nothing when either record is missing. Holding the interpreter lock.
void tickDataToDict(pybind11::dict& dict, const std::shared_ptr<quoter::QuoterAllData>& current,
                    const std::shared_ptr<quoter::QuoterAllData>& previous);
// The first ten bid and ask levels (fewer when the record has fewer); a level without its volume
// reads volume 0. Sets nothing when either record is missing. Holding the interpreter lock.
void thousandDataToDict(pybind11::dict& dict, const std::shared_ptr<quoter::LevelThousandData>& current,
                        const std::shared_ptr<quoter::LevelThousandData>& previous);

}  // namespace se
