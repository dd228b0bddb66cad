/*
 * Turns the exception being handled into an error document and a text for the log, by rethrowing
 * it and letting the first matching catch clause choose the form.
 */
#include "HandlerFailure.h"

#include "utils/KDError.h"

#include <exception>

namespace net {

bson::BSONObj errorDocument(const std::string& text) {
    bson::BSONObjBuilder builder;
    builder.append("error", text);
    return builder.obj();
}

HandlerFailure currentHandlerFailure() {
    try {
        // A bare throw needs an exception in flight; outside a catch block it would end the
        // process through std::terminate.
        throw;
    } catch (const bson::BSONObj& document) {
        return {document, document.toString()};
    } catch (const utils::KDError& error) {
        bson::BSONObjBuilder builder;
        builder.append("error", error.errorMsg());
        builder.append("code", error.errorID());
        return {builder.obj(), std::to_string(error.errorID()) + " " + error.errorMsg()};
    } catch (const std::exception& error) {
        return {errorDocument(error.what()), error.what()};
    } catch (...) {
        return {errorDocument("unknown exception"), "unknown exception"};
    }
}

}  // namespace net
