#pragma once
#include "IBrokerModule.h"

#include <boost/asio/io_service.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <utility>

namespace broker {

// A loaded module as the gateway programs keep it in their module maps.
struct TModuleItem {
    explicit TModuleItem(boost::shared_ptr<IBrokerModule> loaded) : module(std::move(loaded)) {}

    boost::shared_ptr<IBrokerModule> module;  // owns the module object; empty after a failed load
    boost::shared_ptr<boost::asio::io_service> loop;  // the module's event loop (setIoService)
    boost::mutex lock;                        // the module's own; the programs never lock it
};

}  // namespace broker
