#pragma once
// The component object model in one include.
#include "com/comdef.h"
#include "com/guid.h"
#include "com/unknown.h"
#include "com/combase.h"
#include "com/comptr.h"
#include "com/oleauto.h"
#include "com/storage.h"
#include "com/moniker.h"
#include "com/typelib.h"
#include "com/server.h"
#include "com/propertypages.h"
#include "com/oleidl.h"
