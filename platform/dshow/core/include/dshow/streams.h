#pragma once
// The filter base classes: what filter code is written against. A filter derives from
// CBaseFilter (or CTransformFilter, CTransInPlaceFilter, CSource), its pins from the pin
// classes, and its module declares g_Templates/g_cTemplates and includes
// "dshow/dllentry.h" in one source file.
#include "dshow/dshow.h"
#include "dshow/base/wxutil.h"
#include "dshow/base/wxlist.h"
#include "dshow/base/combase.h"
#include "dshow/base/mtype.h"
#include "dshow/base/reftime.h"
#include "dshow/base/amfilter.h"
#include "dshow/base/allocator.h"
#include "dshow/base/transfrm.h"
#include "dshow/base/transip.h"
#include "dshow/base/source.h"
#include "dshow/base/seeking.h"
#include "dshow/base/outputq.h"
#include "dshow/base/pullpin.h"
#include "dshow/base/persist.h"
#include "dshow/base/dllsetup.h"
