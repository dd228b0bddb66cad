/*
 * Finds a record's institution by matching its runtime type id against a table of readers, each of
 * which casts to one class and reads the field. Supporting another kind takes one more table
 * entry, whose class needs TYPE_ID and m_nInstitutionId.
 */
#include "tbfunc/RecordInstitution.h"

#include "corerecs/CoreConstants.h"
#include "corerecs/InstitutionRecords.h"

namespace kdservice {
namespace {

template <class Record>
int institutionOf(const IData& record) {
    // The checked cast guards against an object whose type id names a class it does not have.
    const auto* typed = dynamic_cast<const Record*>(&record);
    return typed ? typed->m_nInstitutionId : INVALID_INSTITUTION;
}

struct InstitutionReader {
    int typeId;
    int (*read)(const IData&);
};

// Takes the id and the reader from the same class, so the two cannot be paired wrongly.
template <class Record>
constexpr InstitutionReader readerOf() {
    return {Record::TYPE_ID, &institutionOf<Record>};
}

const InstitutionReader kInstitutionReaders[] = {
    readerOf<CProduct>(),         readerOf<CCategoryInfo>(),
    readerOf<CAccountGroup>(),    readerOf<CProductGroup>(),
    readerOf<CVexaAccountInfo>(), readerOf<CVexaInstrumentFeeBasicInfo>(),
    readerOf<CVexaRcApprovalInfo>(), readerOf<CVexaManagerInfo>(),
    readerOf<CVexaRcTemplate>(),  readerOf<CVexaAuthTemplate>(),
};

}  // namespace

int getInstitutionIdFromIData(boost::shared_ptr<IData> record) {
    if (!record) return INVALID_INSTITUTION;
    const int typeId = record->getStructDes().m_nId;
    for (const InstitutionReader& reader : kInstitutionReaders)
        if (reader.typeId == typeId) return reader.read(*record);
    return INVALID_INSTITUTION;
}

}  // namespace kdservice
