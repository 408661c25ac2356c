#pragma once
// MFC's named collection classes.
#include "mfc/afx.h"
