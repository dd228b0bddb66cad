#pragma once
// The quote records of the quote library as the Python objects scripts receive. The column
// converters turn a run of records of one kind into a dict from field key to a list with one
// element per record (keys in the kind's fixed order); records of another kind, and null ones,
// are skipped. Values go out as stored. "stime" is the time tag's text for the series period
// (timetagToString). Call with the interpreter lock held ("python_work_thread"); a Python failure
// leaves as pybind11::error_already_set, with nothing half-built returned.
#include "quoter/QuoterBase.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

namespace se {

pybind11::dict tickDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);                // 3000
pybind11::dict klineDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);               // 3001
pybind11::dict l2QuoteDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);             // 1010
pybind11::dict l2QuoteAuxDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);          // 1011
pybind11::dict l2OrderDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);             // 1802
pybind11::dict l2TransactionDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);       // 1801
pybind11::dict l2TransactionCountDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);  // 1806
pybind11::dict l2OrderQueueDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);        // 1804
pybind11::dict l2ThousandDataToPython(const quoter::QuoterRecords& records, int64_t periodMs);          // 1803

// The column converter of a record kind (meta id); null for a kind without one.
using QuoteConverter = pybind11::dict (*)(const quoter::QuoterRecords&, int64_t);
QuoteConverter quoteConverterOfKind(int metaId);

// One whole-market quote: the 19 keys of the tick converter, each with the record's single value
// ("stime" with milliseconds); an empty dict for a record that is not a quoter::QuoterAllData.
pybind11::dict wholeQuoteToPython(const std::shared_ptr<quoter::QuoterBase>& record);

}  // namespace se
