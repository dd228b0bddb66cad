#include "taskimp/TaskImp.h"

namespace kdservice {

std::string marketNameOfType(int type) {
    switch (type) {
        case 0: return "SH";
        case 1: return "SZ";
        case 2: return "IF";
        case 3: return "SF";
        case 4: return "DF";
        case 5: return "ZF";
        case 6: return "INE";
        case 7: return "SHO";
        case 8: return "HGT";
        case 11: return "SGT";
        case 18: return "HK";
        case 67: return "SZO";
        case 68: return "BKZS";
        case 70: return "BJ";
        case 73: return "QRVN";
        case 74: return "VIX";
        case 75: return "GF";
        case 76: return "BJ";
        default: return {};
    }
}

}  // namespace kdservice
