#pragma once

namespace quoter {

// What a data request asks the quote library for (history, realtime records or both), passed
// through unchanged with every request of a series.
using DataDemand = int;

}  // namespace quoter
