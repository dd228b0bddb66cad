#pragma once
#include <array>

namespace se {

// Slippage and commission of a strategy's back test, shared by the strategy's context and every
// copy of it.
struct TradeCostSettings {
    int slippage_type = 0;                          // 0, 1, or any other value (a third kind)
    std::array<double, 3> slippage_values{};        // the value of kind 0, of kind 1, of the others
    int commission_type = 0;
    double open_tax = 0.0;
    double close_tax = 0.0;
    double open_commission = 0.0;
    double close_commission = 0.0;
    double close_tdaycommission = 0.0;  // closing a position opened the same day
    double min_commission = 0.0;
    double margin_ratio = 0.05;

    // The slippage value of the current kind.
    double& slippage() { return slippage_values[slippage_type == 0 ? 0 : slippage_type == 1 ? 1 : 2]; }
};

}  // namespace se
