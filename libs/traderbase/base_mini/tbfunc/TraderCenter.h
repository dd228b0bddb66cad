#pragma once
#include "tbfunc/IAccountCalculatorMgr.h"
#include "tbfunc/IDataCenter.h"
#include "tbfunc/IInstrumentCenter.h"
#include "tbfunc/IPrimitive.h"
#include "tbfunc/ITaskCenter.h"

#include <boost/shared_ptr.hpp>

#include <utility>

namespace kdservice {

// The process-wide locator of the host's services. The host wires the five slots at start-up,
// before any task, calculation or order runs; until then the getters give empty pointers.
//
// Getters take no lock and only copy a reference, so any number of threads may call them. A
// setter racing with a getter of the same slot is a data race: the host calls the setters only
// while the libraries do not run. A service stays alive while any caller still holds it, even
// after the host replaced it here. The calculator manager is not owned: the locator never
// deletes it.
class TraderCenter {
public:
    // The process-wide locator, made on the first call from any thread; every call returns a
    // new reference to the same object.
    static boost::shared_ptr<TraderCenter> instance();

    // A copy shares the services; changing a slot of the copy leaves the original alone.
    TraderCenter(const TraderCenter&) = default;
    TraderCenter& operator=(const TraderCenter&) = default;

    boost::shared_ptr<IDataCenter> getDataCenter() const { return m_pDataCenter; }
    boost::shared_ptr<ITaskCenter> getTaskCenter() const { return m_pTaskCenter; }
    boost::shared_ptr<IInstrumentCenter> getInstCenter() const { return m_pInstCenter; }
    boost::shared_ptr<IPrimitive> getPrimitive() const { return m_pPrimitive; }
    IAccountCalculatorMgr* getCalculatorMgr() const { return m_pCalculatorMgr; }

    void setDataCenter(boost::shared_ptr<IDataCenter> dataCenter) { m_pDataCenter = std::move(dataCenter); }
    void setTaskCenter(boost::shared_ptr<ITaskCenter> taskCenter) { m_pTaskCenter = std::move(taskCenter); }
    void setInstCenter(boost::shared_ptr<IInstrumentCenter> instCenter) { m_pInstCenter = std::move(instCenter); }
    void setPrimitive(boost::shared_ptr<IPrimitive> primitive) { m_pPrimitive = std::move(primitive); }
    void setCalculatorMgr(IAccountCalculatorMgr* calculatorMgr) { m_pCalculatorMgr = calculatorMgr; }

private:
    TraderCenter() = default;

    // Declaration order makes destruction release the primitive, the instrument centre, the
    // task centre and the data centre, in that order.
    boost::shared_ptr<IDataCenter> m_pDataCenter;
    boost::shared_ptr<ITaskCenter> m_pTaskCenter;
    boost::shared_ptr<IInstrumentCenter> m_pInstCenter;
    boost::shared_ptr<IPrimitive> m_pPrimitive;
    IAccountCalculatorMgr* m_pCalculatorMgr = nullptr;
};

}  // namespace kdservice
