/*
 * Turns the algorithm parameters supplied by a host hook into Python dicts. The requested names go
 * to the hook in one call, and each returned node becomes a dict of texts, with a few parameter
 * ids overriding what the node says.
 */
#include "function/smartalgoparams.h"

#include "motorlib/FormulaEnv.h"

#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kDurationParamId = 9995;
constexpr int kFirstVolumeParamId = 1003;
constexpr int kSecondVolumeParamId = 1004;
const char* const kInteger = "整数";
const char* const kFloat = "浮点数";

std::string dataTypeName(const kdservice::CAlgorithmsParamNode& node) {
    switch (node.m_nDataType) {
    case 1:
    case 2: return kInteger;
    case 3:
    case 8: return kFloat;
    case 4:
    // These two types can hold either kind of number, so the range text decides: "0.5-10" has a
    // dot and gives the float name, "1-10" the integer name.
    case 7: return node.text("valueRange").find('.') != std::string::npos ? kFloat : kInteger;
    case 5:
    case 6: return "字符串";
    default: return std::string();
    }
}

py::dict parameterDict(const boost::shared_ptr<kdservice::CAlgorithmsParamNode>& node) {
    py::dict dict;
    if (!node) return dict;
    dict["key"] = node->text("key");
    dict["name"] = node->m_strName;
    dict["dataType"] = dataTypeName(*node);
    for (const char* key : {"valueRange", "defaultValue", "enumName", "enumValue", "unit", "valueRangByName",
                            "defaultValueByName"})
        dict[key] = node->text(key);
    // These overrides must follow the loop above, which would otherwise write the node's own
    // default and unit over them.
    if (node->m_nParamId == kDurationParamId) {
        dict["defaultValue"] = "";
        dict["unit"] = "秒";
    } else if (node->m_nParamId == kFirstVolumeParamId || node->m_nParamId == kSecondVolumeParamId) {
        dict["unit"] = "股";
    }
    return dict;
}

}  // namespace

py::dict getSmartAlgoParam(const py::list& algorithms) {
    std::vector<std::string> names;
    // An element that is not a text raises here, before the hook is called.
    for (const py::handle& algorithm : algorithms) names.push_back(algorithm.cast<std::string>());
    FormulaEnv::SmartAlgoParams parameters;
    if (FormulaEnv::s_fGetSmartAlgoParam) FormulaEnv::s_fGetSmartAlgoParam(names, parameters);
    py::dict result;
    for (const auto& entry : parameters) {
        py::list list;
        for (const auto& node : entry.second) list.append(parameterDict(node));
        result[py::str(entry.first.first)] = list;
    }
    return result;
}

}  // namespace se
