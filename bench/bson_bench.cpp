// The document work of one RPC message: a reply built into caller memory, a request checked and
// read, a quote push written as JSON for a log line.
#include <bson/bson.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Memory from one reusable vector, as a packet allocator gives it.
class VectorAllocator : public bson::BufAllocator {
public:
    // There is one block at a time, at the start of the vector. Growing through reallocate() keeps
    // the bytes already written, because resize() preserves them, which is why the old pointer can
    // be ignored.
    void* allocate(std::size_t size) override {
        bytes.resize(size);
        return bytes.data();
    }
    void* reallocate(void*, std::size_t size) override { return allocate(size); }
    // Nothing is released, so the vector's capacity carries over to the next reply.
    void free(void*) override {}

    std::vector<char> bytes;
};

// For i = 1 this gives time 1700000000001, lastPrice 10.51, volume 1000 and five ask prices from
// 10.51 to 10.55. The array is finished before the object that contains it.
bson::BSONObj quoteRecord(int i) {
    bson::BSONObjBuilder b;
    b.append("time", 1700000000000LL + i).append("lastPrice", 10.5 + i * 0.01).append("volume", 1000LL * i);
    b.append("stockCode", "600000.SH");
    bson::BSONArrayBuilder asks(b.subarrayStart("askPrice"));
    for (int level = 0; level < 5; ++level) asks.append(10.51 + level * 0.01);
    asks.done();
    return b.obj();
}

void BM_BuildReplyInPlace(benchmark::State& state) {
    VectorAllocator packet;
    const bson::BSONObj record = quoteRecord(1);
    for (auto _ : state) {
        bson::BSONObjBuilder reply(packet, 512);
        reply.append("status", 0);
        {
            // The inner block destroys result first and params second, so both nested builders are
            // gone before reply.done() completes the outer document.
            bson::BSONObjBuilder params(reply.subobjStart("params"));
            params.append("seq", 42LL);
            bson::BSONArrayBuilder result(params.subarrayStart("result"));
            for (int i = 0; i < state.range(0); ++i) result.append(record);
        }
        benchmark::DoNotOptimize(reply.done().objdata());
    }
}
// One record shows mostly the fixed cost of a reply, a hundred mostly the cost of appending
// records.
BENCHMARK(BM_BuildReplyInPlace)->Arg(1)->Arg(100);

void BM_CheckAndReadRequest(benchmark::State& state) {
    bson::BSONObjBuilder b;
    b.append("method", "requestFromCache");
    {
        bson::BSONObjBuilder params(b.subobjStart("params"));
        params.append("stockCode", "600000.SH").append("period", 60000LL).append("metaID", 3001);
        params.append("startTime", 0LL).append("endTime", 1700000000000LL).append("count", -1);
    }
    const bson::BSONObj request = b.obj();
    // The encoded request is copied once, outside the loop, so each iteration starts from raw
    // bytes and a length. The string outlives every document made over it.
    const std::string bytes(request.objdata(), request.objsize());
    for (auto _ : state) {
        const bson::BSONObj document = bson::BSONObj::borrow(bytes.data(), bytes.size());
        const bson::BSONObj params = document["params"].Obj();
        // DoNotOptimize keeps the compiler from dropping lookups whose results are otherwise
        // unused.
        benchmark::DoNotOptimize(params["stockCode"].str());
        benchmark::DoNotOptimize(params["endTime"].numberLong());
        benchmark::DoNotOptimize(params["count"].numberInt());
    }
}
BENCHMARK(BM_CheckAndReadRequest);

void BM_JsonOfQuoteRecords(benchmark::State& state) {
    bson::BSONArrayBuilder records;
    // The hundred records are built before timing starts, so the loop measures only the conversion
    // to text.
    for (int i = 0; i < 100; ++i) records.append(quoteRecord(i));
    const bson::BSONObj all = records.obj();
    for (auto _ : state) benchmark::DoNotOptimize(all.jsonString());
}
BENCHMARK(BM_JsonOfQuoteRecords);

}  // namespace
