#pragma once
// DirectShow in one include: interfaces, structures, GUIDs and status codes.
#include "com/com.h"
#include "dshow/errors.h"
#include "dshow/formats.h"
#include "dshow/guids.h"
#include "dshow/strmif.h"
#include "dshow/control.h"
#include "dshow/capture.h"
#include "dshow/graph.h"
