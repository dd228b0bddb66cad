#pragma once

namespace quoter {

// The dividend adjustment of a K-line request; the numbers are the engine's dividend type codes.
enum DividType { DIVID_NONE = 0, DIVID_FRONT = 1, DIVID_BACK = 2, DIVID_FRONT_RATIO = 3, DIVID_BACK_RATIO = 4 };

}  // namespace quoter
