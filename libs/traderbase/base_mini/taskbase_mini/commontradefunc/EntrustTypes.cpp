/*
 * Maps an account type and an operation to the entrust type an order carries, from fixed tables
 * and without any state. The inner function answers with a plain number, 0 meaning no entry; the
 * public method turns that 0 into ENTRUST_TYPE_48 and casts the rest. Order building passes the
 * account's m_nBrokerType, or 0 for a parameter without an account, which takes the default branch
 * and so also ends as ENTRUST_TYPE_48.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include <algorithm>
#include <initializer_list>

namespace kdservice {

namespace {

bool oneOf(int operation, std::initializer_list<int> operations) {
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

bool inRange(int value, int first, int last) { return value >= first && value <= last; }

// The entrust type of the account type's operations that have one; 0 for the others.
int entrustTypeOf(int accountType, int operation) {
    switch (accountType) {
        case 1:
        case 5:
            if (operation == 50) return 59;
            // Types 1 and 5 share the row for 50 only: 1039 on type 5 falls through to 0.
            if (accountType == 1 && operation == 1039) return 63;
            return 0;
        case 2:
            if (inRange(operation, 57, 64) || operation == 1037 || operation == 1038) return 53;
            if (inRange(operation, 1033, 1036)) return 62;
            if (operation == 1109 || operation == 1110) return 71;
            if (operation == 1111 || operation == 1112) return 72;
            return 0;
        case 3:
            if (oneOf(operation, {61, 62, 1037, 1038, 1175, 1178})) return 53;
            if (oneOf(operation, {20, 24, 25, 1021, 1022, 1023, 1024})) return 54;
            if (oneOf(operation, {21, 22, 23, 1010, 1011, 1012})) return 55;
            return 57;  // every other operation of a credit account
        case 6:
            if (operation == 38 || operation == 39) return 59;
            if (operation == 40) return 60;
            if (operation == 41) return 61;
            // Consecutive numbers: 1089 gives 65, 1090 gives 66 and 1091 gives 67.
            if (inRange(operation, 1089, 1091)) return 65 + (operation - 1089);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

EEntrustTypes CCommonTradeFunc::getEntrustType(int accountType, EOperationType operation) {
    const int type = entrustTypeOf(accountType, operation);
    return type ? static_cast<EEntrustTypes>(type) : ENTRUST_TYPE_48;
}

}  // namespace kdservice
