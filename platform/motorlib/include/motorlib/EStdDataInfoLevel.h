#pragma once

namespace se {

// The level of a block of strategy output as the host shows it.
enum EStdDataInfoLevel : int {
    STD_DATA_INFO = 0,     // ordinary output
    STD_DATA_WARNING = 1,
    STD_DATA_ERROR = 2,    // error text
};

}  // namespace se
