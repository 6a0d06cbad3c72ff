#pragma once

// Stateless helpers shared by every layer of the adapter: paths, texts, numbers,
// encodings, regular expressions, JSON text, process helpers and old-log clean-up.
#include "common/CommonUtilsEncoding.h"
#include "common/CommonUtilsJson.h"
#include "common/CommonUtilsNumber.h"
#include "common/CommonUtilsOldLogs.h"
#include "common/CommonUtilsPath.h"
#include "common/CommonUtilsProcess.h"
#include "common/CommonUtilsRegex.h"
#include "common/CommonUtilsString.h"
