/*
 * Walks a document front to back, handing out elements that share its buffer; past the last one,
 * next() returns end-of-object elements.
 */
#include "bson/BSONObjIterator.h"

namespace bson {

BSONObjIterator::BSONObjIterator(const BSONObj& obj)
    : m_obj(obj), m_pos(obj.objdata() + 4), m_end(obj.objdata() + obj.objsize() - 1) {}

BSONElement BSONObjIterator::next() {
    if (!more()) return BSONElement();
    BSONElement element(std::shared_ptr<const char>(m_obj.m_data, m_pos));
    m_pos += element.size();
    return element;
}

}  // namespace bson
