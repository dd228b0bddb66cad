/*
 * Supplies the fallback bodies for typed field access: one getter and one setter per value kind,
 * all ending in an exception. IData picks the accessor for a field's declared kind and calls it
 * through the field's m_pOps, so a call lands here when the operations object has no accessor of
 * its own for that kind.
 */
#include "recbag/FieldOps.h"

#include <stdexcept>

namespace kdservice {
namespace {

[[noreturn]] void wrongKind() {
    // IData compares m_nType with the requested kind first and reports a mismatch as KDError.
    // Arriving here through IData therefore means a descriptor whose m_nType disagrees with its
    // m_pOps, a programming error.
    throw std::logic_error("field accessed as another kind than its own");
}

}  // namespace

FieldOps::~FieldOps() = default;

bool FieldOps::getBool(const IData&) const { wrongKind(); }
int FieldOps::getInt(const IData&) const { wrongKind(); }
int64_t FieldOps::getLong(const IData&) const { wrongKind(); }
double FieldOps::getDouble(const IData&) const { wrongKind(); }
// Since wrongKind() never returns, accessors that yield a reference need no dummy object to refer
// to.
const std::string& FieldOps::getString(const IData&) const { wrongKind(); }
boost::shared_ptr<IData> FieldOps::getIData(const IData&) const { wrongKind(); }
const std::vector<bool>& FieldOps::getVBool(const IData&) const { wrongKind(); }
const std::vector<int>& FieldOps::getVInt(const IData&) const { wrongKind(); }
const std::vector<int64_t>& FieldOps::getVLong(const IData&) const { wrongKind(); }
const std::vector<double>& FieldOps::getVDouble(const IData&) const { wrongKind(); }
const std::vector<std::string>& FieldOps::getVString(const IData&) const { wrongKind(); }
std::vector<boost::shared_ptr<IData>> FieldOps::getVIData(const IData&) const { wrongKind(); }
const TStringMap& FieldOps::getStringMap(const IData&) const { wrongKind(); }

// The setters throw before touching the record, so a refused write leaves it unchanged.
void FieldOps::setBool(IData&, bool) const { wrongKind(); }
void FieldOps::setInt(IData&, int) const { wrongKind(); }
void FieldOps::setLong(IData&, int64_t) const { wrongKind(); }
void FieldOps::setDouble(IData&, double) const { wrongKind(); }
void FieldOps::setString(IData&, const std::string&) const { wrongKind(); }
void FieldOps::setIData(IData&, const boost::shared_ptr<IData>&) const { wrongKind(); }
void FieldOps::setVBool(IData&, const std::vector<bool>&) const { wrongKind(); }
void FieldOps::setVInt(IData&, const std::vector<int>&) const { wrongKind(); }
void FieldOps::setVLong(IData&, const std::vector<int64_t>&) const { wrongKind(); }
void FieldOps::setVDouble(IData&, const std::vector<double>&) const { wrongKind(); }
void FieldOps::setVString(IData&, const std::vector<std::string>&) const { wrongKind(); }
void FieldOps::setVIData(IData&, const std::vector<boost::shared_ptr<IData>>&) const { wrongKind(); }
void FieldOps::setStringMap(IData&, const TStringMap&) const { wrongKind(); }

}  // namespace kdservice
