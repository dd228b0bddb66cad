/*
 * Answers catalogue values by numeric id. An id is first sought in its kind's map of record
 * fields; if listed there, reads and writes go straight to that member, otherwise to the kind's
 * string table in the record, under the id written in decimal. Numbers and flags become text on
 * writing and are parsed again on reading, and an id absent from the table reads as empty text, 0
 * or false. The record key is built from the exchange and instrument ids.
 */
#include "corerecs/InstrumentDetail.h"

#include "utils/StockKey.h"

#include <charconv>
#include <string>
#include <system_error>
#include <type_traits>

namespace kdservice {

KD_DEFINE_RECORD(CInstrumentDetail, KD_FIELDS_CInstrumentDetail)

std::string CInstrumentDetail::getKey() const { return utils::zuStockKey(ExchangeID, InstrumentID); }

// A zero or negative multiple counts as 1, so the result is at least 1.
int CInstrumentDetail::getLotSize() const { return VolumeMultiple > 0 ? VolumeMultiple : 1; }

namespace {

// The catalogue ids of one kind that name a field of the record.
template <class T>
using CatalogFields = std::map<int, T CInstrumentDetail::*>;

// Adding an id to a field map or removing it changes where its value lives: a value stored before
// in the other place is no longer found.
const CatalogFields<std::string>& textFields() {
    static const CatalogFields<std::string> fields = {{2, &CInstrumentDetail::ProductID},
                                                      {8, &CInstrumentDetail::tradingStatus},
                                                      {9, &CInstrumentDetail::OptUndlCode},
                                                      {10, &CInstrumentDetail::OptUndlMarket}};
    return fields;
}

const CatalogFields<int>& intFields() {
    static const CatalogFields<int> fields = {
        {2000, &CInstrumentDetail::CreateDate},          {2001, &CInstrumentDetail::VolumeMultiple},
        {2002, &CInstrumentDetail::MainContract},        {2004, &CInstrumentDetail::DayCountFromIPO},
        {2008, &CInstrumentDetail::MaxLimitOrderVolume}, {2009, &CInstrumentDetail::MinLimitOrderVolume},
        {2013, &CInstrumentDetail::MinLimitSellOrderVolume}, {2018, &CInstrumentDetail::HSGTFlag},
        {2021, &CInstrumentDetail::NeeqExeType},         {2034, &CInstrumentDetail::InstrumentStatus}};
    return fields;
}

// Doubles, flags and longs have no ids tied to fields, so this empty map sends their ids to the
// table.
template <class T>
const CatalogFields<T>& noFields() {
    static const CatalogFields<T> fields;
    return fields;
}

// The text of a table value, and the value of a table text (0 or false for one that is not).
std::string valueText(const std::string& value) { return value; }
// std::to_chars does not accept bool, so flags need their own overload; as a non-template it is
// preferred to the one below.
std::string valueText(bool value) { return value ? "1" : "0"; }
template <class T>
std::string valueText(T value) {
    // A double in its shortest exact form needs up to 24 characters, as in
    // -2.2250738585072014e-308, so 32 hold any number used here.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <class T>
T textValue(const std::string& text) {
    if constexpr (std::is_same_v<T, bool>) {
        return text == "1";
    } else {
        T value{};
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be consumed: "12x" stops at the x and gives 0, as do an empty text
        // and one that overflows T.
        return read.ec == std::errc() && read.ptr == text.data() + text.size() ? value : T{};
    }
}

template <class T>
T catalogValue(const CInstrumentDetail& record, const CatalogFields<T>& fields, const TStringMap& table, int id) {
    const auto field = fields.find(id);
    if (field != fields.end()) return record.*(field->second);
    const auto found = table.find(std::to_string(id));
    return found == table.end() ? T{} : textValue<T>(found->second);
}

template <class T>
void setCatalogValue(CInstrumentDetail& record, const CatalogFields<T>& fields, TStringMap& table, int id,
                     const T& value) {
    const auto field = fields.find(id);
    if (field != fields.end())
        record.*(field->second) = value;
    else
        table[std::to_string(id)] = valueText(value);
}

}  // namespace

const std::string& CInstrumentDetail::getCatalogText(int id) const {
    // Being static, this outlives the call, so the returned reference stays valid; the other
    // returns refer into the record and last no longer than it.
    static const std::string unset;
    const auto field = textFields().find(id);
    if (field != textFields().end()) return this->*(field->second);
    const auto found = m_catalogTexts.find(std::to_string(id));
    return found == m_catalogTexts.end() ? unset : found->second;
}
int CInstrumentDetail::getCatalogInt(int id) const { return catalogValue(*this, intFields(), m_catalogInts, id); }
double CInstrumentDetail::getCatalogDouble(int id) const {
    return catalogValue(*this, noFields<double>(), m_catalogDoubles, id);
}
bool CInstrumentDetail::getCatalogBool(int id) const {
    return catalogValue(*this, noFields<bool>(), m_catalogBools, id);
}
int64_t CInstrumentDetail::getCatalogLong(int id) const {
    return catalogValue(*this, noFields<int64_t>(), m_catalogLongs, id);
}

void CInstrumentDetail::setCatalogText(int id, const std::string& value) {
    setCatalogValue(*this, textFields(), m_catalogTexts, id, value);
}
void CInstrumentDetail::setCatalogInt(int id, int value) { setCatalogValue(*this, intFields(), m_catalogInts, id, value); }
void CInstrumentDetail::setCatalogDouble(int id, double value) {
    setCatalogValue(*this, noFields<double>(), m_catalogDoubles, id, value);
}
void CInstrumentDetail::setCatalogBool(int id, bool value) {
    setCatalogValue(*this, noFields<bool>(), m_catalogBools, id, value);
}
void CInstrumentDetail::setCatalogLong(int id, int64_t value) {
    setCatalogValue(*this, noFields<int64_t>(), m_catalogLongs, id, value);
}

}  // namespace kdservice
