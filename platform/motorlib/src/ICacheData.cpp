#include "motorlib/ICacheData.h"

namespace se {

ICacheData::~ICacheData() = default;

}  // namespace se
