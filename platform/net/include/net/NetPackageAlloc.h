#pragma once
#include "net/NetConnection.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace net {

// Builds one packet in a caller's byte vector: a bson::BSONObjBuilder takes its buffer from this
// allocator, so the document is written straight after room kept for the frame header, and
// makeRequest then fills the header in. No byte of the document is copied on the way to the
// connection (NetConnection::send with takeOver).
//
//   std::vector<unsigned char> packet;
//   net::NetPackageAlloc alloc(packet);
//   bson::BSONObjBuilder builder(alloc, 512);
//   builder.append("status", 0); ...
//   builder.done();                                    // before makeRequest
//   std::vector<unsigned char>& bytes = alloc.makeRequest(seq, 3, connection, flag);
//   connection->send(bytes, bytes.size(), true);
//
// The vector must outlive the allocator, and the allocator the builder. Not thread-safe.
class NetPackageAlloc final : public bson::BufAllocator {
public:
    explicit NetPackageAlloc(std::vector<unsigned char>& packet);
    NetPackageAlloc(const NetPackageAlloc&) = delete;
    NetPackageAlloc& operator=(const NetPackageAlloc&) = delete;

    // The builder's one block: `size` bytes after the header room, kept when it grows. free gives
    // nothing back: the bytes belong to the vector (which send may have taken by then).
    void* allocate(std::size_t size) override;
    void* reallocate(void* block, std::size_t size) override;
    void free(void* block) override;

    // Completes the packet around the finished document: kind 1 request, 3 reply to `seq`, 4 push
    // (callers pass seq 0). The connection does not change the packet. Returns the packet vector.
    // Throws utils::KDError when no finished document is there or the kind is none of these.
    std::vector<unsigned char>& makeRequest(long long seq, int kind, const boost::shared_ptr<NetConnection>& connection,
                                            unsigned char flag);

private:
    std::vector<unsigned char>& m_packet;
};

}  // namespace net
