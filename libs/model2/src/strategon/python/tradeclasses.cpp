// The Python classes of the trade records that reach scripts (pushes, caches, credit replies):
// each property reads and writes one member of a copy that the Python object owns, except
// CZuOrderTag, which Python holds by the record's own shared pointer.
#include "motorlib/AccountDetails.h"
#include "motorlib/PassorderArguments.h"
#include "motorlib/TradeDetails.h"
#include "python/pyregistrars.h"
#include "python/tradeobjects.h"

#include <boost/shared_ptr.hpp>

namespace py = pybind11;

PYBIND11_DECLARE_HOLDER_TYPE(T, boost::shared_ptr<T>, true)

namespace se {

py::object accountObject(const CAccountDetail& account) {
    if (const auto* credit = dynamic_cast<const CCreditAccountDetail*>(&account)) return py::cast(CCreditAccountDetail(*credit));
    return py::cast(CAccountDetail(account));
}

py::object orderErrorArguments(const std::shared_ptr<PassorderArguments>& arguments) {
    return arguments ? py::cast(PassorderArguments(*arguments)) : py::none();
}

void registerCAccountDetailClass(py::module_& m) {
    py::class_<CAccountDetail>(m, "CAccountDetail")
        .def_readwrite("m_strAccountKey", &CAccountDetail::m_strAccountKey)
        .def_readwrite("m_nBrokerType", &CAccountDetail::m_nBrokerType);
}

void registerCCreditAccountDetailClass(py::module_& m) {
    py::class_<CCreditAccountDetail, CAccountDetail>(m, "CCreditAccountDetail")
        .def_readwrite("m_dAssureAsset", &CCreditAccountDetail::m_dAssureAsset)
        .def_readwrite("m_dTotalDebt", &CCreditAccountDetail::m_dTotalDebt)
        .def_readwrite("m_dEnableBailBalance", &CCreditAccountDetail::m_dEnableBailBalance)
        .def_readwrite("m_dPerAssurescaleValue", &CCreditAccountDetail::m_dPerAssurescaleValue);
}

void registerCOrderDetailClass(py::module_& m) {
    py::class_<COrderDetail>(m, "COrderDetail")
        .def_readwrite("m_strAccountID", &COrderDetail::m_strAccountID)
        .def_readwrite("m_strExchangeID", &COrderDetail::m_strExchangeID)
        .def_readwrite("m_strInstrumentID", &COrderDetail::m_strInstrumentID)
        .def_readwrite("m_nRef", &COrderDetail::m_nRef)
        .def_readwrite("m_strOrderSysID", &COrderDetail::m_strOrderSysID)
        .def_readwrite("m_strRemark", &COrderDetail::m_strRemark)
        .def_readwrite("m_strOrderStrategyType", &COrderDetail::m_strOrderStrategyType)
        .def_readwrite("m_nOpType", &COrderDetail::m_nOpType)
        .def_readwrite("m_strSource", &COrderDetail::m_strSource)
        .def_readwrite("m_zuTag", &COrderDetail::m_zuTag);
}

void registerCDealDetailClass(py::module_& m) {
    py::class_<CDealDetail>(m, "CDealDetail")
        .def_readwrite("m_strAccountID", &CDealDetail::m_strAccountID)
        .def_readwrite("m_strExchangeID", &CDealDetail::m_strExchangeID)
        .def_readwrite("m_strInstrumentID", &CDealDetail::m_strInstrumentID)
        .def_readwrite("m_strTradeID", &CDealDetail::m_strTradeID)
        .def_readwrite("m_nRef", &CDealDetail::m_nRef)
        .def_readwrite("m_strOrderSysID", &CDealDetail::m_strOrderSysID)
        .def_readwrite("m_strRemark", &CDealDetail::m_strRemark)
        .def_readwrite("m_strOrderStrategyType", &CDealDetail::m_strOrderStrategyType)
        .def_readwrite("m_strSource", &CDealDetail::m_strSource)
        .def_readwrite("m_zuTag", &CDealDetail::m_zuTag);
}

void registerCPositionDetailClass(py::module_& m) {
    py::class_<CPositionDetail>(m, "CPositionDetail")
        .def_readwrite("m_strAccountID", &CPositionDetail::m_strAccountID)
        .def_readwrite("m_strExchangeID", &CPositionDetail::m_strExchangeID)
        .def_readwrite("m_strInstrumentID", &CPositionDetail::m_strInstrumentID)
        .def_readwrite("m_nVolume", &CPositionDetail::m_nVolume)
        .def_readwrite("m_nCanUseVolume", &CPositionDetail::m_nCanUseVolume)
        .def_readwrite("m_nOnRoadVolume", &CPositionDetail::m_nOnRoadVolume);
}

void registerCZuOrderTagClass(py::module_& m) {
    py::class_<CZuOrderTag, boost::shared_ptr<CZuOrderTag>>(m, "CZuOrderTag")
        .def_readwrite("m_strRemark", &CZuOrderTag::m_strRemark)
        .def_readwrite("m_strOrderStrategyType", &CZuOrderTag::m_strOrderStrategyType)
        .def_readwrite("m_nOpType", &CZuOrderTag::m_nOpType)
        .def_readwrite("m_strSource", &CZuOrderTag::m_strSource)
        .def_readwrite("m_eOrderType", &CZuOrderTag::m_eOrderType)
        .def_readwrite("m_eOperationType", &CZuOrderTag::m_eOperationType);
}

void registerPassorderArgumentsClass(py::module_& m) {
    py::class_<PassorderArguments>(m, "PassorderArguments")
        .def_readwrite("opType", &PassorderArguments::opType)
        .def_readwrite("orderType", &PassorderArguments::orderType)
        .def_readwrite("accountID", &PassorderArguments::accountID)
        .def_readwrite("orderCode", &PassorderArguments::orderCode)
        .def_readwrite("prType", &PassorderArguments::prType)
        .def_readwrite("modelPrice", &PassorderArguments::modelPrice)
        .def_readwrite("strategyName", &PassorderArguments::strategyName)
        .def_readwrite("modelVolume", &PassorderArguments::modelVolume)
        .def_readwrite("formulaName", &PassorderArguments::formulaName)
        .def_readwrite("currentTime", &PassorderArguments::currentTime);
}

void registerCTaskDetailClass(py::module_& m) {
    py::class_<CTaskDetail>(m, "CTaskDetail")
        .def_readwrite("m_strRemark", &CTaskDetail::m_strRemark)
        .def_readwrite("m_eOrderType", &CTaskDetail::m_eOrderType)
        .def_readwrite("m_eOperationType", &CTaskDetail::m_eOperationType)
        .def_readwrite("m_zuTag", &CTaskDetail::m_zuTag);
}

void registerCCreditDetailClass(py::module_& m) {
    py::class_<CCreditDetail>(m, "CCreditDetail")
        .def_readwrite("m_strAccountID", &CCreditDetail::m_strAccountID)
        .def_readwrite("m_dFinMaxQuota", &CCreditDetail::m_dFinMaxQuota)
        .def_readwrite("m_dFinEnableQuota", &CCreditDetail::m_dFinEnableQuota)
        .def_readwrite("m_dSloMaxQuota", &CCreditDetail::m_dSloMaxQuota)
        .def_readwrite("m_dSloEnableQuota", &CCreditDetail::m_dSloEnableQuota);
}

}  // namespace se
