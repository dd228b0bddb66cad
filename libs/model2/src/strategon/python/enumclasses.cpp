// The trading-code enumerations as Python types in __main__: named constants that compare equal to
// the plain ints the record attributes carry. Each exports its value names into the module, so a
// name several enumerations share ends up with the value of the last one registered.
#include "corerecs/TradeCodes.h"
#include "motorlib/CreditCodes.h"
#include "python/pyregistrars.h"

#include <initializer_list>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

// A Python value: its integer and its name, the integer's decimal text unless given.
struct EnumValue {
    int value;
    const char* name = nullptr;
};

template <class Enum>
void registerEnum(py::module_& m, const char* name, std::initializer_list<EnumValue> values) {
    py::enum_<Enum> type(m, name);
    for (const EnumValue& v : values)
        type.value(v.name ? v.name : std::to_string(v.value).c_str(), static_cast<Enum>(v.value));
    type.export_values();
}

}  // namespace

void registerPyEnums(py::module_& m) {
    using namespace kdservice;
    registerEnum<EBrokerPriceType>(
        m, "EBrokerPriceType",
        {{49}, {50}, {51}, {52}, {53}, {54}, {55}, {56}, {57}, {58}, {59}, {60}, {68},
         {69}, {70}, {71}, {72}, {73}, {81}, {75}, {76}, {77}, {78}, {79}, {80}, {83},
         {84}, {85}, {86}, {87}, {88}, {89}, {101}, {90}, {91}, {92}, {93}, {94}, {106, "j"},
         {107}, {108}, {109}, {110}, {111}, {112}, {113}, {114}, {119, "w"}, {120, "x"}, {121, "y"}, {122, "z"}});
    registerEnum<EEntrustBS>(m, "EEntrustBS", {{48}, {49}, {81}, {66}});
    registerEnum<EOffset_Flag_Type>(m, "EOffset_Flag_Type",
                                    {{-1}, {48}, {49}, {50}, {51}, {52}, {53}, {54}, {81}, {66}, {67}, {68}, {69}, {70}});
    registerEnum<EHedge_Flag_Type>(m, "EHedge_Flag_Type", {{49}, {50}, {51}});
    registerEnum<EEntrustSubmitStatus>(m, "EEntrustSubmitStatus", {{48}, {49}, {50}, {51}, {52}, {53}, {54}});
    registerEnum<EEntrustStatus>(
        m, "EEntrustStatus", {{0}, {48}, {49}, {50}, {51}, {52}, {53}, {54}, {55}, {56}, {57}, {86}, {87}, {88}, {255}});
    registerEnum<EEntrustTypes>(m, "EEntrustTypes",
                                {{48}, {49}, {50}, {51}, {52}, {53}, {54}, {55}, {56}, {57}, {58}, {59}, {60}, {61}});
    registerEnum<ECoveredFlag>(m, "ECoveredFlag", {{48, "0"}, {49, "1"}});
    registerEnum<EZUCompactBrushSource>(m, "EZUCompactBrushSource", {{32}, {48}, {49}});
    registerEnum<EFutureTradeType>(m, "EFutureTradeType", {{48}, {49}, {50}, {51}, {52}});
    registerEnum<ESideFlag>(m, "ESideFlag", {{48, "0"}, {49, "1"}, {50, "2"}});
    registerEnum<EZUCompactType>(m, "EZUCompactType", {{32}, {48}, {49}});
    registerEnum<EZUCompactStatus>(m, "EZUCompactStatus", {{32}, {48}, {49}, {50}, {51}, {52}, {53}, {54}});
    registerEnum<EZUSubjectsStatus>(m, "EZUSubjectsStatus", {{48}, {49}, {50}});
    registerEnum<EZUSloTypeQueryMode>(m, "EZUSloTypeQueryMode", {{48}, {49}});
}

}  // namespace se
