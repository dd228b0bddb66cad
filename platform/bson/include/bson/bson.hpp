#pragma once
// The whole document API: documents, elements, iteration, builders and JSON.
#include "bson/Assertion.h"
#include "bson/BSONArrayBuilder.h"
#include "bson/BSONElement.h"
#include "bson/BSONObj.h"
#include "bson/BSONObjBuilder.h"
#include "bson/BSONObjIterator.h"
#include "bson/BSONTypes.h"
#include "bson/BufAllocator.h"
#include "bson/BufBuilder.h"
#include "bson/Json.h"
