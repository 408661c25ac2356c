// The random source of the random effects.
#include "transitions/trans_random.h"

#include <cstdlib>
#include <ctime>

namespace {

// Numbers come from the C library's shared generator until SetTransRandom installs another source.
// It returns the earlier pointer for putting back, null meaning the default, and takes no
// ownership.
class ClibRandom : public CTransRandom {
public:
    void Seed() override { std::srand(static_cast<unsigned>(std::clock())); }
    int Next() override { return std::rand(); }
};

ClibRandom g_clibRandom;
CTransRandom* g_installed = nullptr;

}  // namespace

CTransRandom& TransRandom() { return g_installed ? *g_installed : g_clibRandom; }

CTransRandom* SetTransRandom(CTransRandom* source) {
    CTransRandom* previous = g_installed;
    g_installed = source;
    return previous;
}
