// jsoncpp for the driver's records and manifests, its deprecation warnings (FastWriter and the
// like, in this version) silenced.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/json.h>
#pragma GCC diagnostic pop
