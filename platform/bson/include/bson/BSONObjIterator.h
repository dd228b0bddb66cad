#pragma once
#include "bson/BSONObj.h"

namespace bson {

// Walks the elements of a document in stored order:
//   for (BSONObjIterator it(obj); it.more();) { BSONElement e = it.next(); ... }
// The iterator shares the document's buffer.
class BSONObjIterator {
public:
    explicit BSONObjIterator(const BSONObj& obj);

    bool more() const { return m_pos < m_end; }
    // The next element; the end-of-object element once more() is false.
    BSONElement next();

private:
    BSONObj m_obj;
    const char* m_pos;
    const char* m_end;  // the document's closing NUL
};

}  // namespace bson
