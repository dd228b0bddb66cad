#pragma once
#include <string>

namespace kdservice {

// The identity text of this terminal that orders carry: thirteen fields joined by
// ORDER_LOCAL_INFO_SPLITTER, in this order: the expanded pattern, machine id, processor model,
// firmware id, disk id (the volume id when the disk has none), disk name, processor id, user name,
// disk size, local address, `extraField`, system version and program name.
//
// `config` is the pattern of the first field: the first 'P' stands for `serverAddress`, each 'p'
// and 'm' for the address and the MAC of the next adapter (physical ones first), every other
// character for itself. The local address is that of the first physical adapter, else of the
// first virtual one, else the one that reaches `ipProbeTarget`; it is left empty when the first
// field already shows it. The separator is removed from every field, so the text always has
// thirteen fields.
std::string genLocalInfo(const std::string& serverAddress, const std::string& config, const std::string& ipProbeTarget,
                         const std::string& extraField);

}  // namespace kdservice
