#pragma once

namespace p4delta {

// Codes of the utils::KDError the codec throws.
constexpr int kErrorBlockCount = 310001;  // a count the block kind cannot hold
constexpr int kErrorBadBlock = 310002;    // bytes that are not a well-formed block (decoder)
constexpr int kErrorCompress = 310003;    // the compressor refused or failed: no columns to send
constexpr int kErrorRecordKind = 310004;  // a record of another kind than the series' metaId names
constexpr int kErrorBadColumns = 310005;  // not a well-formed column envelope (decoder)
constexpr int kErrorBadRecord = 310006;   // a record whose fields contradict each other

}  // namespace p4delta
